// 放射ブラー: each pixel averages the picture along the line from itself toward the centre.
Texture2D texture0 : register(t0);

cbuffer Constant : register(b0)
{
    int sampleNum;
    float sampleStep;
    float2 center;
    float2 offset;
};

float4 loadTexel(int2 p)
{
    uint w, h;
    texture0.GetDimensions(w, h);
    if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) {
        return float4(0, 0, 0, 0);
    }
    return texture0.Load(int3(p, 0));
}

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + offset;
    float2 d = (center - p) * sampleStep;
    float4 sum = 0;
    for (int i = 0; i < sampleNum; ++i) {
        sum += loadTexel(int2(p + d * i));
    }
    return sum / sampleNum;
}
