// 方向ブラー: each pixel averages the picture forward and backward along one direction with a
// parabolic falloff.
Texture2D texture0 : register(t0);

cbuffer Constant : register(b0)
{
    float2 offset;
    float2 step;
    float stepRatio;
    int sampleNum;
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
    float2 q = position.xy + offset;
    float n2 = float(sampleNum) * float(sampleNum);
    float4 sum = loadTexel(int2(q));
    float weights = 1;
    for (int i = 1; i < sampleNum; ++i) {
        float w = 1 - float(i * i) / n2;
        sum += (loadTexel(int2(q + step * i)) + loadTexel(int2(q - step * (i * stepRatio)))) * w;
        weights += 2 * w;
    }
    return sum / weights;
}
