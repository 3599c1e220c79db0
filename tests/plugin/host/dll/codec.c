/* A video codec driver (DriverProc, as installable compressors are), chosen at build time:
   CODEC 1 faults when asked whether it decodes a format, 2 faults when it decodes a frame,
   3 decodes only through the extended messages and paints every frame green (0, 200, 0), 4 decodes
   through the plain message and paints by the frame's chunk id: "00db" (key frame) green, "00dc"
   (delta frame) red (200, 0, 0), anything else black. 5 and 6 decode only into 24-bit and 16-bit
   (RGB 5-5-5) pictures and paint them (201, 3, 41); 5 exchanges red and blue at 24 bits. */
#include <windows.h>
#include <vfw.h>

static LRESULT fault(void) {
    volatile int* p = 0;
    *p = 1;
    return ICERR_ERROR;
}

static void paint(const BITMAPINFOHEADER* out, BYTE* pixels, BYTE red, BYTE green) {
    const int bytes = out->biBitCount / 8, stride = (out->biWidth * bytes + 3) & ~3;
    for (int y = 0; y < out->biHeight; ++y)
        for (int x = 0; x < out->biWidth; ++x) {
            BYTE* p = pixels + y * stride + x * bytes;
            p[0] = 0, p[1] = green, p[2] = red;
            if (bytes == 4) p[3] = 255;
        }
}

/* The colour of codecs 5 and 6 at 24 bits (red and blue exchanged by 5) or 16 bits. */
static void paintColour(const BITMAPINFOHEADER* out, BYTE* pixels) {
    const BYTE red = 201, green = 3, blue = 41;
    const int bytes = out->biBitCount / 8, stride = (out->biWidth * bytes + 3) & ~3;
    for (int y = 0; y < out->biHeight; ++y)
        for (int x = 0; x < out->biWidth; ++x) {
            BYTE* p = pixels + y * stride + x * bytes;
            if (bytes == 2) {
                *(WORD*)p = (WORD)((red >> 3) << 10 | (green >> 3) << 5 | blue >> 3);
            } else {
                p[0] = CODEC == 5 ? red : blue, p[1] = green, p[2] = CODEC == 5 ? blue : red;
            }
        }
}

__declspec(dllexport) LRESULT WINAPI DriverProc(DWORD_PTR id, HDRVR driver, UINT message, LPARAM a, LPARAM b) {
    (void)id, (void)driver, (void)a;
    switch (message) {
    case DRV_LOAD: case DRV_FREE: case DRV_ENABLE: case DRV_DISABLE: case DRV_CLOSE:
        return 1;
    case DRV_OPEN: {
        const ICOPEN* open = (const ICOPEN*)b;
        return !open || open->fccType == ICTYPE_VIDEO || open->fccType == mmioFOURCC('v', 'i', 'd', 'c');
    }
    case ICM_DECOMPRESS_QUERY: {
        const BITMAPINFOHEADER* out = (const BITMAPINFOHEADER*)b;
        if (CODEC == 1) return fault();
        if (CODEC >= 5 && out && (out->biCompression != BI_RGB || (out->biBitCount != 24 && out->biBitCount != 16)))
            return ICERR_BADFORMAT;
        return ICERR_OK;
    }
    case ICM_DECOMPRESS_BEGIN:
        return CODEC == 3 ? ICERR_UNSUPPORTED : ICERR_OK;
    case ICM_DECOMPRESS: {
        const ICDECOMPRESS* frame = (const ICDECOMPRESS*)a;
        if (CODEC == 2) return fault();
        if (CODEC >= 5) {
            paintColour(frame->lpbiOutput, (BYTE*)frame->lpOutput);
            return ICERR_OK;
        }
        if (CODEC != 4) return ICERR_UNSUPPORTED;
        paint(frame->lpbiOutput, (BYTE*)frame->lpOutput, frame->ckid == mmioFOURCC('0', '0', 'd', 'c') ? 200 : 0,
              frame->ckid == mmioFOURCC('0', '0', 'd', 'b') ? 200 : 0);
        return ICERR_OK;
    }
    case ICM_DECOMPRESSEX_QUERY: case ICM_DECOMPRESSEX_BEGIN: case ICM_DECOMPRESSEX_END: case ICM_DECOMPRESS_END:
        return ICERR_OK;
    case ICM_DECOMPRESSEX: {
        const ICDECOMPRESSEX* ex = (const ICDECOMPRESSEX*)a;
        if (CODEC != 3) return ICERR_UNSUPPORTED;
        paint(ex->lpbiDst, (BYTE*)ex->lpDst, 0, 200);
        return ICERR_OK;
    }
    default:
        return message >= DRV_USER ? ICERR_UNSUPPORTED : 0;
    }
}
