/* An audio codec driver (DriverProc, as ACM drivers are), chosen at build time. Its made-up
   format holds one byte per sample of one channel; each becomes one 16-bit sample of the value
   VALUE. ACM 1 and 2 are codecs of tag 0x7A01 (two drivers of one format), 3 offers tag 0x7A02
   as a converter only, 4 is a codec of tag 0x7A03 that faults when it converts. 5 and 6 are
   codecs of tag 0x7A04: 5 opens only streams at 22050 Hz, 6 opens every stream and fails the
   conversion (ACMERR_NOTPOSSIBLE) of one at 11025 Hz. */
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

/* The driver messages and the structures they carry (the driver side of ACM). */
#define ACMDM_BASE (DRV_USER + 0x2000)
#define ACMDM_DRIVER_DETAILS (ACMDM_BASE + 10)
#define ACMDM_FORMATTAG_DETAILS (ACMDM_BASE + 25)
#define ACMDM_STREAM_OPEN (ACMDM_BASE + 76)
#define ACMDM_STREAM_CLOSE (ACMDM_BASE + 77)
#define ACMDM_STREAM_SIZE (ACMDM_BASE + 78)
#define ACMDM_STREAM_CONVERT (ACMDM_BASE + 79)

typedef struct {
    DWORD cbStruct;
    WAVEFORMATEX* pwfxSrc;
    WAVEFORMATEX* pwfxDst;
    void* pwfltr;
    DWORD_PTR dwCallback, dwInstance;
    DWORD fdwOpen, fdwDriver;
    DWORD_PTR dwDriver;
    HACMSTREAM has;
} StreamInstance;

typedef struct {
    DWORD cbStruct, fdwSize, cbSrcLength, cbDstLength;
} StreamSize;

#if ACM == 3
#define TAG 0x7A02
#define SUPPORT ACMDRIVERDETAILS_SUPPORTF_CONVERTER
#elif ACM == 4
#define TAG 0x7A03
#define SUPPORT ACMDRIVERDETAILS_SUPPORTF_CODEC
#elif ACM == 5 || ACM == 6
#define TAG 0x7A04
#define SUPPORT ACMDRIVERDETAILS_SUPPORTF_CODEC
#else
#define TAG 0x7A01
#define SUPPORT ACMDRIVERDETAILS_SUPPORTF_CODEC
#endif
#define VALUE (ACM == 2 ? 16000 : ACM == 6 ? 12000 : 8000)

static void copyName(WCHAR* to, int size, const WCHAR* name) { lstrcpynW(to, name, size); }

static LRESULT tagDetails(ACMFORMATTAGDETAILSW* d, DWORD how) {
    DWORD tag;
    if (how == ACM_FORMATTAGDETAILSF_INDEX) {
        if (d->dwFormatTagIndex > 1) return ACMERR_NOTPOSSIBLE;
        tag = d->dwFormatTagIndex == 0 ? WAVE_FORMAT_PCM : TAG;
    } else if (how == ACM_FORMATTAGDETAILSF_FORMATTAG && (d->dwFormatTag == WAVE_FORMAT_PCM || d->dwFormatTag == TAG)) {
        tag = d->dwFormatTag;
    } else if (how == ACM_FORMATTAGDETAILSF_LARGESTSIZE) {
        tag = TAG;
    } else {
        return ACMERR_NOTPOSSIBLE;
    }
    d->dwFormatTagIndex = tag == WAVE_FORMAT_PCM ? 0 : 1;
    d->dwFormatTag = tag;
    d->cbFormatSize = sizeof(WAVEFORMATEX);
    d->fdwSupport = SUPPORT;
    d->cStandardFormats = 1;
    copyName(d->szFormatTag, ACMFORMATTAGDETAILS_FORMATTAG_CHARS, tag == WAVE_FORMAT_PCM ? L"PCM" : L"Test");
    return MMSYSERR_NOERROR;
}

static LRESULT fault(void) {
    volatile int* p = 0;
    *p = 1;
    return MMSYSERR_ERROR;
}

__declspec(dllexport) LRESULT WINAPI DriverProc(DWORD_PTR id, HDRVR driver, UINT message, LPARAM a, LPARAM b) {
    (void)id, (void)driver;
    switch (message) {
    case DRV_LOAD: case DRV_FREE: case DRV_ENABLE: case DRV_DISABLE: case DRV_CLOSE:
    case DRV_OPEN:
        return 1;
    case ACMDM_DRIVER_DETAILS: {
        ACMDRIVERDETAILSW* d = (ACMDRIVERDETAILSW*)a;
        ACMDRIVERDETAILSW full = {0};
        full.cbStruct = d->cbStruct < sizeof full ? d->cbStruct : sizeof full;
        full.fccType = ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC;
        full.wMid = 1, full.wPid = 1;
        full.vdwACM = 0x03320000, full.vdwDriver = 0x01000000;
        full.fdwSupport = SUPPORT;
        full.cFormatTags = 2;
        copyName(full.szShortName, ACMDRIVERDETAILS_SHORTNAME_CHARS, L"Test codec");
        copyName(full.szLongName, ACMDRIVERDETAILS_LONGNAME_CHARS, L"Test codec");
        memcpy(d, &full, full.cbStruct);
        return MMSYSERR_NOERROR;
    }
    case ACMDM_FORMATTAG_DETAILS:
        return tagDetails((ACMFORMATTAGDETAILSW*)a, (DWORD)b & ACM_FORMATTAGDETAILSF_QUERYMASK);
    case ACMDM_STREAM_OPEN: {
        const StreamInstance* s = (const StreamInstance*)a;
        const WAVEFORMATEX *src = s->pwfxSrc, *dst = s->pwfxDst;
        if ((ACM == 5 && src->nSamplesPerSec != 22050) || src->wFormatTag != TAG || src->nChannels != 1 || dst->wFormatTag != WAVE_FORMAT_PCM ||
            dst->wBitsPerSample != 16 || dst->nChannels != 1 || dst->nSamplesPerSec != src->nSamplesPerSec)
            return ACMERR_NOTPOSSIBLE;
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_CLOSE:
        return MMSYSERR_NOERROR;
    case ACMDM_STREAM_SIZE: {
        StreamSize* size = (StreamSize*)b;
        if ((size->fdwSize & ACM_STREAMSIZEF_QUERYMASK) == ACM_STREAMSIZEF_SOURCE)
            size->cbDstLength = size->cbSrcLength * 2;
        else
            size->cbSrcLength = size->cbDstLength / 2;
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_CONVERT: {
        /* The header starts as the caller's ACMSTREAMHEADER does. */
        ACMSTREAMHEADER* h = (ACMSTREAMHEADER*)b;
        const StreamInstance* s = (const StreamInstance*)a;
        DWORD n = h->cbSrcLength, i;
        if (ACM == 4) return fault();
        if (ACM == 6 && s->pwfxSrc->nSamplesPerSec == 11025) return ACMERR_NOTPOSSIBLE;
        if (n > h->cbDstLength / 2) n = h->cbDstLength / 2;
        for (i = 0; i < n; ++i) ((short*)h->pbDst)[i] = VALUE;
        h->cbSrcLengthUsed = n;
        h->cbDstLengthUsed = n * 2;
        return MMSYSERR_NOERROR;
    }
    default:
        return message >= DRV_USER ? MMSYSERR_NOTSUPPORTED : 0;
    }
}
