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

// The nearest half float. Decoded pictures are stored in the half-float working format, and a
// render-target store may round toward zero (the software rasterizer does), which costs a whole
// step of the 11 significant bits; a value that is already a half float is stored exactly.
float nearestHalf(float x)
{
    // The binade's exponent read from the bits (log2 can be off by one just below a power of two);
    // below 2^-14 halves are evenly spaced by 2^-24.
    int exponent = clamp(int((asuint(x) >> 23) & 0xff) - 127, -14, 15);
    float step = asfloat(uint(exponent - 10 + 127) << 23);
    float inverse = asfloat(uint(127 - (exponent - 10)) << 23);
    return round(x * inverse) * step;
}

float4 yuvToRgb(float4 position : SV_Position) : SV_Target
{
    float4 v = float4(texture0.Load(int3(position.xy, 0)).rgb, 1) + offset;
    float4 rgb = float4(dot(transform[0], v), dot(transform[1], v), dot(transform[2], v), dot(transform[3], v));
    return float4(nearestHalf(rgb.r), nearestHalf(rgb.g), nearestHalf(rgb.b), rgb.a);
}

float4 rgbToYuv(float4 position : SV_Position) : SV_Target
{
    float4 v = saturate(texture0.Load(int3(position.xy, 0)));
    return float4(dot(transform[0], v), dot(transform[1], v), dot(transform[2], v), dot(transform[3], v)) + offset;
}
