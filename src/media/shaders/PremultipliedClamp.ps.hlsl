// Premultiplied clamp: every channel into 0..alpha, so that 8-bit targets hold valid premultiplied colour.
Texture2D texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(position.xy, 0));
    float a = max(c.a, 0);
    return float4(clamp(c.rgb, 0, a), a);
}
