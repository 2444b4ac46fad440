// 拡散光: the blurred light, brightened by the picture beneath it where the picture is brighter.
Texture2D texture0 : register(t0);
Texture2D frameBuffer : register(t1);

// The shared 16 constant bytes: the offset from a result pixel to the picture, the strength.
cbuffer constant0 : register(b0)
{
    int2 offset;
    float level;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 t = texture0.Load(int3(position.xy, 0));
    int2 p = int2(position.xy) + offset;
    uint w, h;
    frameBuffer.GetDimensions(w, h);
    float4 f = p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h) ? float4(0, 0, 0, 0) : frameBuffer.Load(int3(p, 0));
    return float4(max(t.rgb, f.rgb * t.a), t.a) * level;
}
