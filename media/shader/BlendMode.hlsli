// The blend modes of image composition, shared by blendComposite and blendCompositeOffset.
// s: source (premultiplied), d: frame-buffer texel, a: the composite alpha.
float luma(float3 c) {
    return dot(c, float3(0.299, 0.587, 0.114));
}

float3 fromYCbCr(float y, float cb, float cr) {
    return float3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
}

float cbOf(float3 c) {
    return dot(c, float3(-0.169, -0.331, 0.5));
}

float crOf(float3 c) {
    return dot(c, float3(0.5, -0.419, -0.081));
}

float4 blendMode(int blend, float4 s, float4 d, float a) {
    if (blend >= 20 && blend <= 23) {
        float sa = s.a * a;
        float A;
        float4 v;
        if (blend == 20) {
            A = min(sa + d.a, 1);
            v = s * a + d;
        } else if (blend == 21) {
            A = min(sa + d.a, 1);
            v = d * (1 - sa) + s * a;
        } else if (blend == 22) {
            A = max(d.a, sa);
            v = s * a + d;
        } else {
            A = max(d.a - sa, 0);
            v = d;
        }
        return A * v / v.a;
    }
    float3 ds = d.rgb * s.a;
    float3 rgb = s.rgb;
    if (blend == 1) {
        rgb = ds + s.rgb;
    } else if (blend == 2) {
        rgb = ds - s.rgb;
    } else if (blend == 3) {
        rgb = d.rgb * s.rgb;
    } else if (blend == 4) {
        rgb = d.rgb * (s.a - s.rgb) + s.rgb;
    } else if (blend == 5) {
        float3 low = 2 * d.rgb * s.rgb;
        float3 high = 2 * (d.rgb * (s.a - s.rgb) + s.rgb) - s.a;
        rgb = lerp(high, low, float3(d.rgb < 0.5));
    } else if (blend == 6) {
        rgb = max(s.rgb, ds);
    } else if (blend == 7) {
        rgb = min(s.rgb, ds);
    } else if (blend == 8) {
        rgb = fromYCbCr(luma(s.rgb), cbOf(ds), crOf(ds));
    } else if (blend == 9) {
        rgb = fromYCbCr(luma(ds), cbOf(s.rgb), crOf(s.rgb));
    } else if (blend == 10) {
        rgb = clamp(ds + s.rgb - s.a, 0, s.a);
    } else if (blend == 11) {
        rgb = clamp(ds + 2 * s.rgb - s.a, 0, s.a);
    } else if (blend == 12) {
        rgb = abs(ds - s.rgb);
    }
    return float4(rgb, s.a) * a;
}
