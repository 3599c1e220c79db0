// A shadow map keeps the nearest depth seen from the light and its square (the two moments of
// variance shadow mapping); surfaces mostly transparent cast no shadow.
RWTexture2D<float2> shadowMap : register(u0);

void storeShadow(float4 position, float coverage) {
    int2 p = int2(position.xy);
    float z = position.z;
    if (coverage < 0.5 || z >= shadowMap[p].x)
        discard;
    shadowMap[p] = float2(z, z * z);
}
