// The factor by which the camera's lighting multiplies each drawn pixel: the ambient base plus,
// for every parallel light, a microfacet term (Schlick Fresnel, GGX distribution, height-correlated
// visibility), shadowed through variance shadow maps for lights that cast shadows.
struct LightSource {
    int type;  // 0 ambient, 1 parallel, 2 parallel with shadow
    float3 pos;  // direction towards the light
    float4 col;  // colour, then the ambient scale
    float range;
    float depth;
    float2 dummy;
};

cbuffer Constant : register(b0) {
    float4x4 projection[8];  // pixel position and depth to shadow-map space, per light
    LightSource source[8];
    int lightNum;
    float3 ambient;
};

SamplerState sampler0 : register(s0);
Texture2D<float4> normalBuffer : register(t0);
Texture2D<float> depthBuffer : register(t1);
Texture2D<float2> shadow0 : register(t2);
Texture2D<float2> shadow1 : register(t3);
Texture2D<float2> shadow2 : register(t4);
Texture2D<float2> shadow3 : register(t5);
Texture2D<float2> shadow4 : register(t6);
Texture2D<float2> shadow5 : register(t7);
Texture2D<float2> shadow6 : register(t8);
Texture2D<float2> shadow7 : register(t9);

float2 shadowSize(int k) {
    float w = 1, h = 1;
    switch (k) {
        case 0: shadow0.GetDimensions(w, h); break;
        case 1: shadow1.GetDimensions(w, h); break;
        case 2: shadow2.GetDimensions(w, h); break;
        case 3: shadow3.GetDimensions(w, h); break;
        case 4: shadow4.GetDimensions(w, h); break;
        case 5: shadow5.GetDimensions(w, h); break;
        case 6: shadow6.GetDimensions(w, h); break;
        default: shadow7.GetDimensions(w, h); break;
    }
    return float2(w, h);
}

float2 shadowTexel(int k, float2 uv) {
    float2 m = 0;
    switch (k) {
        case 0: m = shadow0.SampleLevel(sampler0, uv, 0); break;
        case 1: m = shadow1.SampleLevel(sampler0, uv, 0); break;
        case 2: m = shadow2.SampleLevel(sampler0, uv, 0); break;
        case 3: m = shadow3.SampleLevel(sampler0, uv, 0); break;
        case 4: m = shadow4.SampleLevel(sampler0, uv, 0); break;
        case 5: m = shadow5.SampleLevel(sampler0, uv, 0); break;
        case 6: m = shadow6.SampleLevel(sampler0, uv, 0); break;
        default: m = shadow7.SampleLevel(sampler0, uv, 0); break;
    }
    return m;
}

// The two moments of shadow map k around a point, filtered over 5 x 5 texels with the weights
// (1, 4, 6, 4, 1) x (1, 4, 6, 4, 1) / 256. Kept as loops: unrolled for eight maps the shader
// grows past what a software device compiles in reasonable time.
float2 shadowMoments(int k, float2 uv) {
    float2 texel = 1 / max(shadowSize(k), 1);
    float2 m = 0;
    [loop] for (int j = 0; j < 5; ++j) {
        float wy = j == 2 ? 6 : (j == 0 || j == 4 ? 1 : 4);
        [loop] for (int i = 0; i < 5; ++i) {
            float wx = i == 2 ? 6 : (i == 0 || i == 4 ? 1 : 4);
            m += shadowTexel(k, uv + float2(i - 2, j - 2) * texel) * (wx * wy / 256.0);
        }
    }
    return m;
}

float visibility(float t, float2 m) {
    if (t < m.x)
        return 1;
    float variance = saturate(m.y - m.x * m.x + 0.0001);
    float e = t - m.x;
    return variance / (variance + e * e);
}

float3 lightTerm(LightSource light, float3 n, float3 v, float a) {
    float3 l = light.pos;
    float3 hv = v + l;
    float hl = length(hv);
    float3 h = hl > 0 ? hv / hl : 0;
    float f = 0.04 + 0.96 * pow(1 - saturate(dot(h, l)), 5);
    float nl = saturate(dot(n, l));
    float nh = saturate(dot(n, h));
    float nv = saturate(dot(n, v));
    float dd = nh * nh * (a - 1) + 1;
    // A perfectly smooth surface (shine 1) facing the half vector would give 0 / 0.
    float d = a / max(dd * dd, 1e-12);
    float vis = 0.5 / (nl * sqrt(nv * nv * (1 - a) + a) + nv * sqrt(nl * nl * (1 - a) + a) + 0.00001);
    return light.col.rgb * nl * (d * vis * f + (1 - f));
}

float4 main(float4 position : SV_Position, float3 view : NORMAL) : SV_Target {
    int3 p = int3(position.xy, 0);
    float4 normal = normalBuffer.Load(p);
    if (normal.w < 0)
        discard;
    float nl = length(normal.xyz);
    float3 n = nl > 0 ? normal.xyz / nl : 0;
    float vl = length(view);
    float3 v = vl > 0 ? view / vl : 0;
    float r = (1 - normal.w) * (1 - normal.w);
    float a = r * r;
    float depth = depthBuffer.Load(p);
    int count = min(lightNum, 8);
    float3 sum = ambient;
    [loop] for (int k = 0; k < count; ++k) {
        LightSource light = source[k];
        if (light.type != 1 && light.type != 2)
            continue;
        float3 term = lightTerm(light, n, v, a);
        if (light.type == 2) {
            float4 q = mul(float4(position.xy, depth, 1), projection[k]);
            q /= q.w;
            term *= visibility(q.z, shadowMoments(k, float2(q.x * 0.5 + 0.5, q.y * 0.5 + 0.5)));
        }
        sum += term;
    }
    return float4(sum, 0);
}
