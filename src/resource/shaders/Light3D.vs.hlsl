// The light strip over the frame: positions as given, the frustum ray of each corner in NORMAL.
struct Output {
    float4 position : SV_Position;
    float3 ray : NORMAL;
};

Output main(float4 position : POSITION, float3 ray : NORMAL, float2 uv : TEXCOORD, float opacity : COLOR)
{
    Output output;
    output.position = position;
    output.ray = ray;
    return output;
}
