/*
 * Plays float stereo through XAudio2. createPlayer builds the engine, then the mastering voice,
 * then the source voice. A block then passes through pushBuffer, which takes ownership, and
 * submitBuffer, which hands the voice a bare pointer, so the deque has to outlive the voice's use
 * of it. releasePlayedBuffers frees memory by comparing the voice's count of queued buffers with
 * the deque's length. Teardown stops, flushes, waits and then destroys the voices.
 */
#include "media/XAudio2Service.h"

#include <mmdeviceapi.h>
#include <xaudio2.h>

#include <algorithm>
#include <wrl/client.h>

#include "core/Exception.h"
#include "core/Log.h"

namespace Media {
namespace {

using CreateWithVersionInfo = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR, DWORD);
using Create = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

// The library and its entry points, loaded once for the process.
struct Library {
    HMODULE module = nullptr;
    CreateWithVersionInfo createWithVersionInfo = nullptr;
    Create create = nullptr;
    DWORD error = 0;
};

const Library& library() {
    // A failed load is kept as well: later calls report the same error without trying again.
    static const Library loaded = [] {
        Library l;
        // Only the system directory is searched, so a DLL of this name beside the program is not
        // picked up.
        l.module = LoadLibraryExW(L"xaudio2_9.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!l.module) {
            l.error = GetLastError();
            return l;
        }
        l.createWithVersionInfo =
            reinterpret_cast<CreateWithVersionInfo>(GetProcAddress(l.module, "XAudio2CreateWithVersionInfo"));
        if (!l.createWithVersionInfo) l.create = reinterpret_cast<Create>(GetProcAddress(l.module, "XAudio2Create"));
        if (!l.createWithVersionInfo && !l.create) l.error = GetLastError();
        return l;
    }();
    return loaded;
}

// Some platforms end the process in CreateMasteringVoice when there is no output device: ask the
// device enumerator first and treat its refusal as the voice's failure.
void requireRenderDevice() {
    constexpr const char* kCall = "xaudio2->CreateMasteringVoice";
    constexpr const char* kPlace = "Media::XAudio2Service::createPlayer";
    Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator;
    System::checkHResult(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                          IID_PPV_ARGS(enumerator.GetAddressOf())),
                         kCall, kPlace);
    Microsoft::WRL::ComPtr<IMMDevice> device;
    System::checkHResult(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.GetAddressOf()), kCall, kPlace);
}

}  // namespace

XAudio2Service::~XAudio2Service() {
    try {
        stop();
        clearBuffer();
    } catch (const std::exception&) {
        // the voices go below in any case
    }
    destroyVoices();
    // The engine outlives destroyPlayer and is released here alone, after the voices that belong
    // to it.
    if (engine_) engine_->Release();
    engine_ = nullptr;
}

void XAudio2Service::initialize() {
    if (engine_) return;
    const Library& l = library();
    HRESULT hr = E_FAIL;
    if (l.createWithVersionInfo)
        hr = l.createWithVersionInfo(&engine_, 0, XAUDIO2_DEFAULT_PROCESSOR, 0x0A000008);
    else if (l.create)
        hr = l.create(&engine_, 0, XAUDIO2_DEFAULT_PROCESSOR);
    else
        hr = System::hresultFromWin32(l.error);
    if (FAILED(hr)) {
        // A null engine lets the next createPlayer try again.
        engine_ = nullptr;
        throw System::makeHResultException("XAudio2Create", "Media::XAudio2Service::initialize", hr);
    }
}

void XAudio2Service::createPlayer(int32_t sampleRate) {
    constexpr const char* kPlace = "Media::XAudio2Service::createPlayer";
    try {
        initialize();
        // An existing source voice is kept and at most changes its rate. XAudio2 refuses that
        // while buffers are queued, and the refusal ends in the catch below, which removes the
        // voices.
        if (sourceVoice_) {
            if (sampleRate != sampleRate_) {
                System::checkHResult(sourceVoice_->SetSourceSampleRate(UINT32(sampleRate)),
                                     "sourceVoice->SetSourceSampleRate", kPlace);
                sampleRate_ = sampleRate;
            }
            return;
        }
        if (masteringVoice_) {
            stop();
            clearBuffer();
            destroyVoices();
        }
        requireRenderDevice();
        System::checkHResult(engine_->CreateMasteringVoice(&masteringVoice_, XAUDIO2_DEFAULT_CHANNELS,
                                                           XAUDIO2_DEFAULT_SAMPLERATE, 0, nullptr, nullptr,
                                                           AudioCategory_GameEffects),
                             "xaudio2->CreateMasteringVoice", kPlace);
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
        format.nChannels = 2;
        format.nSamplesPerSec = DWORD(sampleRate);
        // Two channels of 4 bytes make 8 bytes per frame: 48000 Hz gives 384000 bytes per second.
        format.nAvgBytesPerSec = DWORD(sampleRate) * 8;
        format.nBlockAlign = 8;
        format.wBitsPerSample = 32;
        format.cbSize = 0;
        System::checkHResult(engine_->CreateSourceVoice(&sourceVoice_, &format, 0, 2.0f, nullptr, nullptr, nullptr),
                             "xaudio2->CreateSourceVoice", kPlace);
        sampleRate_ = sampleRate;
    } catch (const std::exception&) {
        System::Log::warn(kPlace, "audio player initialize failed.");
        // stop and clearBuffer inside destroyPlayer can throw too; the voices are then dropped
        // directly, so no such failure leaves this method.
        try {
            destroyPlayer();
        } catch (const std::exception&) {
            destroyVoices();
        }
    }
}

void XAudio2Service::destroyVoices() {
    // The source voice sends its output to the mastering voice, so it has to go first.
    if (sourceVoice_) sourceVoice_->DestroyVoice();
    sourceVoice_ = nullptr;
    // Without this reset, play would return early for the next voice and leave it silent.
    started_ = 0;
    if (masteringVoice_) masteringVoice_->DestroyVoice();
    masteringVoice_ = nullptr;
}

void XAudio2Service::destroyPlayer() {
    stop();
    clearBuffer();
    destroyVoices();
}

void XAudio2Service::play() {
    if (!sourceVoice_ || started_) return;
    started_ = 1;
    System::Log::info("Media::XAudio2Service::play", "start audio player");
    System::checkHResult(sourceVoice_->Start(0, XAUDIO2_COMMIT_NOW), "sourceVoice->Start", "Media::XAudio2Service::play");
}

void XAudio2Service::stop() {
    if (!sourceVoice_ || !started_) return;
    started_ = 0;
    System::Log::info("Media::XAudio2Service::stop", "stop audio player");
    System::checkHResult(sourceVoice_->Stop(0, XAUDIO2_COMMIT_NOW), "sourceVoice->Stop", "Media::XAudio2Service::stop");
}

void XAudio2Service::setVolume(int32_t volume) {
    if (!sourceVoice_) return;
    const float gain = float(std::clamp(volume, 0, 100)) / 100.0f;
    System::checkHResult(sourceVoice_->SetVolume(gain, XAUDIO2_COMMIT_NOW), "sourceVoice->SetVolume",
                         "Media::XAudio2Service::setVolume");
}

System::AlignedBuffer& XAudio2Service::pushBuffer(Block block) {
    // The size is read before the move, which leaves the pointer null.
    queuedBytes_ += int32_t(block->size);
    queue_.push_back(std::move(block));
    return *queue_.back();
}

void XAudio2Service::submitBuffer(const System::AlignedBuffer& block) {
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = block.size;
    buffer.pAudioData = block.pointer;
    // Without a voice this throws as E_POINTER, so callers need hasVoice first.
    System::checkHResult(sourceVoice_ ? sourceVoice_->SubmitSourceBuffer(&buffer, nullptr) : E_POINTER,
                         "sourceVoice->SubmitSourceBuffer", "Media::XAudio2Service::submitBuffer");
}

uint32_t XAudio2Service::voiceBuffersQueued() const {
    if (!sourceVoice_) return 0;
    XAUDIO2_VOICE_STATE state{};
    // The flag leaves out the played-sample count, which is not used here and makes the query
    // slower.
    sourceVoice_->GetState(&state, XAUDIO2_VOICE_NOSAMPLESPLAYED);
    return state.BuffersQueued;
}

void XAudio2Service::releasePlayedBuffers() {
    for (;;) {
        // The voice finishes buffers in the order they were submitted, so the surplus is at the
        // front: 5 blocks here and 3 in the voice free the first 2. A pushed block has to be
        // submitted before this runs, or it counts as played.
        if (voiceBuffersQueued() >= queue_.size()) return;
        queuedBytes_ -= int32_t(queue_.front()->size);
        queue_.pop_front();
    }
}

void XAudio2Service::clearBuffer() {
    if (sourceVoice_) {
        // XAudio2 keeps the buffer being played when a running voice is flushed, which is why the
        // teardown paths here call stop first.
        System::checkHResult(sourceVoice_->FlushSourceBuffers(), "sourceVoice->FlushSourceBuffers",
                             "Media::XAudio2Service::clearBuffer");
        // The engine lets flushed buffers go on its next pass: their memory is freed only then.
        // Blocks it still holds after the wait stay queued and go with a later release.
        for (int waited = 0; waited < 100 && voiceBuffersQueued() > 0; ++waited) Sleep(1);
        releasePlayedBuffers();
        return;
    }
    // Without a voice nothing reads the blocks, so they can go at once.
    queue_.clear();
    queuedBytes_ = 0;
}

}  // namespace Media
