// A two-colour gradient: linear, circular, diamond or band, around a centre along a direction.
cbuffer constant0 : register(b0) {
    float4 col0;
    float4 col1;
    float2 offset;
    float2 direction;
    float range;
    int type;
};

float smooth(float x) {
    return x * x * (3 - 2 * x);
}

float4 main(float4 position : SV_Position) : SV_Target {
    float2 p = position.xy + offset;
    float t = 0;
    if (type == 0) {
        t = 1 - smooth(saturate((dot(p, direction) + range * 0.5) / range));
    } else if (type == 1) {
        t = smooth(saturate(length(p) / range));
    } else if (type == 2) {
        float a = dot(p, direction);
        float b = dot(p, float2(-direction.y, direction.x));
        t = 1 - smooth(saturate((range - (abs(a) + abs(b))) / range));
    } else if (type == 3) {
        t = 1 - smooth(saturate((range - abs(dot(p, direction))) / range));
    }
    return col0 + t * (col1 - col0);
}
