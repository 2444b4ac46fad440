// Full-target quad with texture coordinates passed through for sampling.
struct Output {
    float4 position : SV_Position;
    float2 texcoord : TEXCOORD;
};

Output main(float4 position : POSITION, float2 texcoord : TEXCOORD)
{
    Output output;
    output.position = position;
    output.texcoord = texcoord;
    return output;
}
