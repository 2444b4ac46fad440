// Colour-matrix conversions between the working format and YUV. The 80-byte constants are the
// rows of the matrix and an offset; row 3 is (0, 0, 0, 1), so alpha passes through.
// entry: yuvToRgb
// entry: rgbToYuv
Texture2D texture0 : register(t0);

cbuffer Constant : register(b0)
{
    float4 transform[4];
    float4 offset;
};

float4 yuvToRgb(float4 position : SV_Position) : SV_Target
{
    float4 v = float4(texture0.Load(int3(position.xy, 0)).rgb, 1) + offset;
    return float4(dot(transform[0], v), dot(transform[1], v), dot(transform[2], v), dot(transform[3], v));
}

float4 rgbToYuv(float4 position : SV_Position) : SV_Target
{
    float4 v = saturate(texture0.Load(int3(position.xy, 0)));
    return float4(dot(transform[0], v), dot(transform[1], v), dot(transform[2], v), dot(transform[3], v)) + offset;
}
