// Procedural noise as the alpha the blend multiplies the object by: six octaves of 3-D value noise
// over the smooth noise texture (kinds 0, 1, 2, 4, 5) or the random texture blended over time
// (kind 3), cut by the threshold and weighed by the strength.
Texture2D<float> texture0 : register(t0);
SamplerState sampler0 : register(s0);
cbuffer constant0 : register(b0) {
    float3 step;
    int type;
    float2 offset;
    float2 cycle;
    float accelerate;
    float level;
    float limit;
    float limitRatio;
};

static const float PI = 3.14159265;

float lattice(int3 i) {
    return texture0.Load(int3((i.x + 79 * i.z) & 255, (i.y + 79 * i.z) & 255, 0));
}

// Cosine interpolation between the lattice values around v.
float valueNoise(float3 v) {
    float3 b = floor(v);
    float3 w = (1 - cos(PI * (v - b))) * 0.5;
    int3 i = int3(b);
    float x00 = lerp(lattice(i), lattice(i + int3(1, 0, 0)), w.x);
    float x10 = lerp(lattice(i + int3(0, 1, 0)), lattice(i + int3(1, 1, 0)), w.x);
    float x01 = lerp(lattice(i + int3(0, 0, 1)), lattice(i + int3(1, 0, 1)), w.x);
    float x11 = lerp(lattice(i + int3(0, 1, 1)), lattice(i + int3(1, 1, 1)), w.x);
    return lerp(lerp(x00, x10, w.y), lerp(x01, x11, w.y), w.z);
}

float4 main(float4 position : SV_Position) : SV_Target {
    float2 q = trunc(position.xy) * cycle + offset;
    float z = 0;
    if (type == 3) {
        float t = 10 * accelerate;
        float k = floor(t);
        float a = texture0.Sample(sampler0, (q + 79 * k + 0.5) / 256);
        float b = texture0.Sample(sampler0, (q + 79 * (k + 1) + 0.5) / 256);
        z = saturate(lerp(a, b, t - k) - limit);
    } else if (type >= 0 && type <= 5) {
        float3 v = float3(q, accelerate);
        float sum = 0;
        for (int octave = 0; octave < 6; ++octave) {
            float n = valueNoise(v);
            sum = sum * 0.5 + (type == 0 || type == 5 ? n : abs(n));
            v = v * 0.5 + step;
        }
        float a;
        if (type == 0)
            a = sum + 0.5;
        else if (type == 1)
            a = 1 - 2 * sum;
        else if (type == 2)
            a = 2 * sum;
        else if (type == 4)
            a = sin(4 * PI * (0.5 - sum + q.x / 256)) * 0.5 + 0.5;
        else
            a = sin(2 * PI * sin(8 * PI * sum)) * 0.5 + 0.5;
        z = saturate((a - limit) * limitRatio);
    }
    float alpha = level > 1 ? (2 - level) * z : 1 + (z - 1) * level;
    return float4(0, 0, 0, alpha);
}
