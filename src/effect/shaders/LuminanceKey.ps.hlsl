// ルミナンスキー: the picture times a factor of its luma against the reference and the range.
Texture2D texture0 : register(t0);

cbuffer constant0 : register(b0)
{
    int type;
    float offset;
    float range;
};

#include "ColorSpace.hlsli"

// distance / range; a range of 0 gives a hard edge.
float ratio(float distance)
{
    if (range > 0) {
        return distance / range;
    }
    return distance == 0 ? 0 : sign(distance) * 1e30;
}

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 p = texture0.Load(int3(position.xy, 0));
    if (p.a < 0.001) {
        return p;
    }
    float y = dot(p.rgb / p.a, lumaRow);
    float k = 0;
    if (type == 0) {
        k = ratio(y - offset) + 1;
    } else if (type == 1) {
        k = ratio(offset - y) + 1;
    } else if (type == 2) {
        k = 1 - ratio(abs(y - offset));
    } else if (type == 3) {
        k = 1 - ratio(abs(y - offset)) >= 0 ? 1 : 0;
    } else if (type == 4) {
        k = ratio(abs(y - offset));
    } else if (type == 5) {
        k = ratio(abs(y - offset)) >= 1 ? 1 : 0;
    }
    return p * saturate(k);
}
