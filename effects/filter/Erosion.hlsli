// The key factor eroded over the (2 range + 1) square around a pixel; outside the picture counts 0.
float erode(Texture2D<float4> map, int2 q, int r, float centre, float divisor) {
    float sum = 0;
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
            sum += map.Load(int3(q + int2(i, j), 0)).a;
    return max(1 + r * (sum * centre * divisor - 1), 0);
}
