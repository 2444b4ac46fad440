// Copies, fills and alpha tints: one texel of texture0 at the pixel unless noted.
// entry: plainCopy
// entry: solidColor
// entry: opaqueWhite
// entry: offsetCopy
// entry: clampedOffsetCopy
// entry: twoTextureCopy
// entry: alphaTint
// entry: alphaMultiply
// entry: offsetAlphaMultiply
// entry: sampledCopy
// entry: premultiply
// entry: unpremultiply
// entry: opaqueCopy
// entry: premultipliedClamp
// entry: saturatingCopy
Texture2D texture0 : register(t0);
Texture2D texture1 : register(t1);
SamplerState sampler0 : register(s0);

// The 16 shared constant bytes: a colour, or {offset (int2)}, or {alpha, offset (int2) at 4}.
cbuffer Constant : register(b0)
{
    float4 color;
};

int2 offset()
{
    return asint(color.xy);
}

float alpha()
{
    return color.x;
}

int2 alphaOffset()
{
    return asint(color.yz);
}

// The compiler drops an unread position from the signature, which then no longer asks for the
// textured quad; this read keeps it (no pixel has a negative position).
void keepPosition(float4 position)
{
    if (position.x < 0) {
        discard;
    }
}

float4 load(float4 position)
{
    return texture0.Load(int3(position.xy, 0));
}

float4 plainCopy(float4 position : SV_Position) : SV_Target
{
    return load(position);
}

float4 solidColor(float4 position : SV_Position) : SV_Target
{
    keepPosition(position);
    return color;
}

float4 opaqueWhite(float4 position : SV_Position) : SV_Target
{
    keepPosition(position);
    return float4(1, 1, 1, 1);
}

// Outside the source reads as transparent black.
float4 offsetCopy(float4 position : SV_Position) : SV_Target
{
    return texture0.Load(int3(int2(position.xy) + offset(), 0));
}

float4 clampedOffsetCopy(float4 position : SV_Position) : SV_Target
{
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = clamp(int2(position.xy) + offset(), int2(0, 0), int2(width, height) - 1);
    return texture0.Load(int3(p, 0));
}

// The second output feeds the dual-source blend states.
struct TwoOutputs {
    float4 first : SV_Target0;
    float4 second : SV_Target1;
};

TwoOutputs twoTextureCopy(float4 position : SV_Position)
{
    TwoOutputs result;
    result.first = texture0.Load(int3(position.xy, 0));
    result.second = texture1.Load(int3(position.xy, 0));
    return result;
}

float4 alphaTint(float4 position : SV_Position) : SV_Target
{
    return load(position).a * color;
}

float4 alphaMultiply(float4 position : SV_Position) : SV_Target
{
    return load(position) * alpha();
}

float4 offsetAlphaMultiply(float4 position : SV_Position) : SV_Target
{
    return texture0.Load(int3(int2(position.xy) + alphaOffset(), 0)) * alpha();
}

float4 sampledCopy(float4 position : SV_Position, float2 texcoord : TEXCOORD) : SV_Target
{
    keepPosition(position);
    return texture0.SampleLevel(sampler0, texcoord, 0);
}

float4 premultiply(float4 position : SV_Position) : SV_Target
{
    float4 c = load(position);
    return float4(c.rgb * c.a, c.a);
}

// Texels below the empty threshold give black instead of a division by (nearly) zero.
float4 unpremultiply(float4 position : SV_Position) : SV_Target
{
    float4 c = load(position);
    if (c.a < 0.001) {
        return float4(0, 0, 0, c.a);
    }
    return float4(c.rgb / c.a, c.a);
}

float4 opaqueCopy(float4 position : SV_Position) : SV_Target
{
    return float4(load(position).rgb, 1);
}

float4 premultipliedClamp(float4 position : SV_Position) : SV_Target
{
    float4 c = load(position);
    float a = max(c.a, 0);
    return float4(clamp(c.rgb, 0, a), a);
}

float4 saturatingCopy(float4 position : SV_Position) : SV_Target
{
    return saturate(load(position));
}
