// カメラ制御's guide lines: soft-edged quads tested against the depth of the objects drawn, kept
// off the depth buffer where they fade, layered like translucent objects where see-through.
// entry: main
RWTexture2D<float> depthBuffer : register(u1);
RWTexture2D<float4> transparentBuffer : register(u2);
RWTexture2D<float> transparentDepthBuffer : register(u3);

// Pixel slot 1: slot 0 holds the object constants of the vertex stage.
cbuffer Guide : register(b1)
{
    float4 color;
};

float outside(float t)
{
    return max(0, -t) + max(0, t - 1);
}

float4 main(float4 position : SV_Position, float2 uv : TEXUV, float opacity : COLOR) : SV_Target
{
    int2 p = int2(position.xy);
    float z = position.z;
    float2 dx = ddx_coarse(uv);
    float2 dy = ddy_coarse(uv);
    float2 samples[4] = {uv + dx, uv - dx, uv + dy, uv - dy};
    float ou = 0;
    float ov = 0;
    for (int i = 0; i < 4; ++i) {
        ou += outside(samples[i].x);
        ov += outside(samples[i].y);
    }
    float k = max(0, 1 - abs(ov - ou));
    float4 c = k * color * (1 - min(z * 0.000001, 1));
    float depth = depthBuffer[p];
    float v = 1;
    if (depth > 0) {
        v = z > 0 ? 51.2 * (z - depth) / (depth * z) + 0.5 : -1;
        if (v <= 0) {
            discard;
        }
    }
    if (v < 1) {
        return v * c;
    }
    if (c.a < 0.99) {
        if (c.a < 0.001) {
            discard;
        }
        float layerDepth = transparentDepthBuffer[p];
        float4 layer = transparentBuffer[p];
        if (z >= layerDepth) {
            transparentDepthBuffer[p] = z;
            transparentBuffer[p] = layer * (1 - c.a) + c;
        } else {
            transparentBuffer[p] = c * (1 - layer.a) + layer;
        }
        discard;
    }
    if (transparentDepthBuffer[p] < z) {
        transparentDepthBuffer[p] = z;
        transparentBuffer[p] = float4(0, 0, 0, 0);
    }
    depthBuffer[p] = z;
    return c;
}
