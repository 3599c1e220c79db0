// A shadow map keeps the nearest depth seen from the light and its square (the two moments of
// variance shadow mapping) as (z, z², z, z); the map's format keeps the first two. Surfaces mostly
// transparent cast no shadow. The "Ordered" variants declare the map rasterizer-ordered, so that
// overlapping fragments of one draw test and store the depth in draw order (used where the device
// has such views).
#ifdef ORDERED_SIDE_BUFFERS
RasterizerOrderedTexture2D<float4> shadowMap : register(u0);
#else
RWTexture2D<float4> shadowMap : register(u0);
#endif

void storeShadow(float4 position, float coverage) {
    int2 p = int2(position.xy);
    float z = position.z;
    if (coverage < 0.5 || z >= shadowMap[p].x)
        discard;
    shadowMap[p] = float4(z, z * z, z, z);
}
