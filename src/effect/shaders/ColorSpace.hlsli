// The colour space of the colour and key filters: Y, U and V without offsets, on colours 0..1.
static const float3 lumaRow = float3(0.299, 0.587, 0.114);
static const float3 uRow = float3(-0.169, -0.331, 0.5);
static const float3 vRow = float3(0.5, -0.419, -0.081);

float3 toYuv(float3 rgb)
{
    return float3(dot(rgb, lumaRow), dot(rgb, uRow), dot(rgb, vRow));
}

float3 fromYuv(float3 yuv)
{
    return float3(yuv.x + 1.402 * yuv.z, yuv.x - 0.344 * yuv.y - 0.714 * yuv.z, yuv.x + 1.772 * yuv.y);
}
