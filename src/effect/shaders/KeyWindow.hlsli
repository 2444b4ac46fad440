// The sum of a map's alpha over the (2·range + 1)² square around a pixel, transparent outside.
float windowSum(Texture2D map, int2 p, int range)
{
    uint w, h;
    map.GetDimensions(w, h);
    int2 low = max(p - range, int2(0, 0));
    int2 high = min(p + range, int2(int(w) - 1, int(h) - 1));
    float sum = 0;
    for (int y = low.y; y <= high.y; ++y) {
        for (int x = low.x; x <= high.x; ++x) {
            sum += map.Load(int3(x, y, 0)).a;
        }
    }
    return sum;
}
