// Un-premultiply: colour divided by alpha. Texels below the empty threshold give black, not a
// division by (nearly) zero.
Texture2D texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = texture0.Load(int3(position.xy, 0));
    if (c.a < 0.001) {
        return float4(0, 0, 0, c.a);
    }
    return float4(c.rgb / c.a, c.a);
}
