// Pixel stages of the 3D object passes: plain, with the depth and translucent-layer buffers, and
// with normals for lighting; and the resolve of the translucent layer. The read-write buffers are
// drawn in primitive order (the context splits draws that write them), as rasterizer-ordered
// views would be.
// entry: textured
// entry: texturedSingle
// entry: texturedBox2
// entry: texturedBox3
// entry: texturedBox4
// entry: texturedOver
// entry: texturedSingleOver
// entry: texturedBox2Over
// entry: texturedBox3Over
// entry: texturedBox4Over
// entry: texturedDepth
// entry: texturedNormal
// entry: colored
// entry: coloredDepth
// entry: coloredNormal
// entry: transparencyResolve
#include "Object3D.hlsli"
#include "BlendComposite.hlsli"

SamplerState sampler0 : register(s0);
Texture2D texture0 : register(t0);
Texture2D frameBuffer : register(t1);
// Depths grow towards the viewer; 0 = nothing drawn.
RWTexture2D<float> depthBuffer : register(u1);
RWTexture2D<float4> transparentBuffer : register(u2);
RWTexture2D<float> transparentDepthBuffer : register(u3);
// Normal and gloss; (0, 0, 0, -1) = no surface.
RWTexture2D<float4> normalBuffer : register(u4);
RWTexture2D<float4> normalTransparentBuffer : register(u5);

static const float4 noSurface = float4(0, 0, 0, -1);

// The mean of nx x ny samples spread evenly over the footprint spanned by dx and dy. The samplers
// clamp the level of detail to 0 and images have one level, so a sample's gradients (dx / nx,
// dy / ny) change nothing and are left out: the software rasterizer would work out a level from
// them at every sample.
float4 sampleBox(float2 uv, float2 dx, float2 dy, int nx, int ny)
{
    float2 gx = dx / nx;
    float2 gy = dy / ny;
    float2 origin = uv - (dx + dy) / 2;
    float4 sum = float4(0, 0, 0, 0);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            sum += texture0.SampleLevel(sampler0, origin + (i + 0.5) * gx + (j + 0.5) * gy, 0);
        }
    }
    return sum / (nx * ny);
}

// The image over the pixel's footprint: one sample, or a box of up to 16 x 16 samples when the
// image is drawn smaller than its size.
float4 sampleFootprint(float2 uv)
{
    float2 dx = ddx(uv);
    float2 dy = ddy(uv);
    float width;
    float height;
    texture0.GetDimensions(width, height);
    float fx = width * (abs(dx.x) + abs(dy.x));
    float fy = height * (abs(dx.y) + abs(dy.y));
    if (fx < 1.05 && fy < 1.05) {
        return texture0.SampleLevel(sampler0, uv, 0);
    }
    int nx = int(clamp(fx * 0.5 + 1.5, 1, 16));
    int ny = int(clamp(fy * 0.5 + 1.5, 1, 16));
    return sampleBox(uv, dx, dy, nx, ny);
}

// A box of a size fixed when compiled: the software rasterizer runs the variable one as a loop
// per pixel, several times the cost of the same samples unrolled.
float4 sampleFixedBox(float2 uv, int n)
{
    return sampleBox(uv, ddx(uv), ddy(uv), n, n);
}

// The blend step: c premultiplied, opacity the interpolated alpha. With the layer, a translucent
// layer lying behind the opaque depth is put under the frame pixel first.
float4 blendObject(float4 c, float opacity, int2 p, bool withLayer)
{
    if (blend == 0) {
        return c * opacity;
    }
    float4 d = frameBuffer.Load(int3(p, 0));
    if (withLayer && transparentDepthBuffer[p] < depthBuffer[p]) {
        d += transparentBuffer[p] * (1 - d.a);
    }
    return composite(c, d, blend, opacity);
}

// Depth and translucency. o: the blended output; normal: xyz and gloss (written only withNormal).
float4 depthTest(float4 o, float4 position, float4 normal, bool withNormal)
{
    int2 p = int2(position.xy);
    float z = position.z;
    float depth = depthBuffer[p];
    if (depth > 0) {
        // A fragment at depth 0 or less lies at or beyond the far end: behind any surface (and
        // 1 / z would be infinite).
        float f = z > 0 ? 0.5 + 51.2 * (1 / depth - 1 / z) : -1;
        if (f <= 0) {
            discard;
        }
        if (f < 1) {
            // Cross-fade band of coplanar surfaces: no buffer is written.
            return f * o;
        }
    }
    float layerDepth = transparentDepthBuffer[p];
    if (o.a < 0.99) {
        if (o.a < 0.001) {
            discard;
        }
        float4 layer = transparentBuffer[p];
        if (z >= layerDepth) {
            transparentDepthBuffer[p] = z;
            transparentBuffer[p] = layer * (1 - o.a) + o;
            if (withNormal && o.a >= (1 - o.a) * layer.a) {
                normalTransparentBuffer[p] = normal;
            }
        } else {
            transparentBuffer[p] = o * (1 - layer.a) + layer;
            if (withNormal && layer.a < (1 - layer.a) * o.a) {
                normalTransparentBuffer[p] = normal;
            }
        }
        // The layer reaches the frame through the resolve.
        discard;
    }
    if (layerDepth < z) {
        transparentDepthBuffer[p] = z;
        transparentBuffer[p] = float4(0, 0, 0, 0);
        if (withNormal) {
            normalTransparentBuffer[p] = noSurface;
        }
    }
    depthBuffer[p] = z;
    if (withNormal) {
        normalBuffer[p] = normal;
    }
    return o;
}

float4 facing(float4 normal, bool front)
{
    return float4(front ? normal.xyz : -normal.xyz, normal.w);
}

float4 textured(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return blendObject(sampleFootprint(uv), opacity, int2(position.xy), false);
}

// The plain pass specialised to a box the draw takes at every pixel, chosen from its transform.
float4 texturedSingle(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return blendObject(texture0.SampleLevel(sampler0, uv, 0), opacity, int2(position.xy), false);
}

float4 texturedBox2(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return blendObject(sampleFixedBox(uv, 2), opacity, int2(position.xy), false);
}

float4 texturedBox3(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return blendObject(sampleFixedBox(uv, 3), opacity, int2(position.xy), false);
}

float4 texturedBox4(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return blendObject(sampleFixedBox(uv, 4), opacity, int2(position.xy), false);
}

// The plain passes for the normal blend mode, which the blend state composites: they return what
// blendObject gives for it, without the formulas of the other modes that the software rasterizer
// would run at every pixel beside it.
float4 texturedOver(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return sampleFootprint(uv) * opacity;
}

float4 texturedSingleOver(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return texture0.SampleLevel(sampler0, uv, 0) * opacity;
}

float4 texturedBox2Over(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return sampleFixedBox(uv, 2) * opacity;
}

float4 texturedBox3Over(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return sampleFixedBox(uv, 3) * opacity;
}

float4 texturedBox4Over(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    return sampleFixedBox(uv, 4) * opacity;
}

float4 texturedDepth(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    float4 o = blendObject(sampleFootprint(uv), opacity, int2(position.xy), true);
    return depthTest(o, position, noSurface, false);
}

float4 texturedNormal(float4 position : SV_Position, float4 normal : NORMAL, float2 uv : TEXUV,
                      float opacity : COLOR, bool front : SV_IsFrontFace) : SV_Target
{
    float4 o = blendObject(sampleFootprint(uv), opacity, int2(position.xy), true);
    return depthTest(o, position, facing(normal, front), true);
}

float4 colored(float4 position : SV_Position, float4 color : COLOR) : SV_Target
{
    return blendObject(color, 1, int2(position.xy), false);
}

float4 coloredDepth(float4 position : SV_Position, float4 color : COLOR) : SV_Target
{
    return depthTest(blendObject(color, 1, int2(position.xy), true), position, noSurface, false);
}

float4 coloredNormal(float4 position : SV_Position, float4 normal : NORMAL, float4 color : COLOR,
                     bool front : SV_IsFrontFace) : SV_Target
{
    float4 o = blendObject(color, 1, int2(position.xy), true);
    return depthTest(o, position, facing(normal, front), true);
}

// The translucent layer over the frame where it lies in front of the opaque depth.
float4 transparencyResolve(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    if (!(transparentDepthBuffer[p] > depthBuffer[p])) {
        discard;
    }
    return transparentBuffer[p];
}
