// The linear resize formula of one axis: the target pixel centred at x reads the source at
// s = x * ratio - 0.5; i = s truncated toward zero, so a pixel before the first source centre
// extends the first two texels' slope; texel(clamp(i)) + (texel(clamp(i + 1)) - texel(clamp(i))) * (s - i).
struct LinearTaps {
    int first;
    int second;
    float weight;
};

LinearTaps linearTaps(float x, float ratio, int limit) {
    float s = x * ratio - 0.5;
    int i = int(s);
    LinearTaps taps;
    taps.first = clamp(i, 0, limit);
    taps.second = clamp(i + 1, 0, limit);
    taps.weight = s - i;
    return taps;
}

float4 linearMix(float4 first, float4 second, float weight) {
    return first + (second - first) * weight;
}
