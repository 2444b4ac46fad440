// Blend-mode compositing of an object (texture0, premultiplied) over the frame (frameBuffer).
// entry: blendMode
// entry: blendModeOffset
Texture2D texture0 : register(t0);
Texture2D frameBuffer : register(t1);

cbuffer Constant : register(b0)
{
    int blend;
    float alpha;
    int2 offset;
};

#include "BlendComposite.hlsli"

float4 blendMode(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return composite(texture0.Load(int3(p, 0)), frameBuffer.Load(int3(p, 0)), blend, alpha);
}

float4 blendModeOffset(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return composite(texture0.Load(int3(p + offset, 0)), frameBuffer.Load(int3(p, 0)), blend, alpha);
}
