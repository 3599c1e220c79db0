#pragma once
// The bases of every media reader (InputPlugin) and every open media file (InputFile).
// A reader claims extensions and opens files; an open file hands out frames and audio seconds.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/Config.h"
#include <vector>

namespace Media {
class ImageBuffer;
class AudioBlockBuffer;
}  // namespace Media

namespace Plugin {

class InputPlugin;

// Kind flags of a reader and of an open file.
enum InputKind : int {
    kInputVideo = 1,
    kInputAudio = 2,
    kInputSetting = 4,     // reader: has a settings dialog
    kInputMultiTrack = 4,  // file: holds several tracks
    kInputStill = 8,       // reader: still images
    kInputTimeToFrame = 8  // file: the reader converts times to frames itself
};

class InputFile {
public:
    virtual ~InputFile() = default;
    virtual std::shared_ptr<Media::ImageBuffer> readVideo(int frame);
    virtual std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block);
    // rate × seconds ÷ scale, nudged up by 1e-9 and truncated, within 0 … frame count − 1.
    virtual int timeToFrame(double seconds);

    InputPlugin* reader = nullptr;
    int flag = 0;
    int frameCount = 0;
    int format = 0;
    int width = 0;
    int height = 0;
    int rate = 0;
    int scale = 0;
    int videoTrackCount = 0;
    int64_t audioSampleCount = 0;
    int audioFormatTag = 0;
    int bitsPerSample = 0;
    int channels = 0;
    int sampleRate = 0;
    int audioTrackCount = 0;
    // Why a stream of the file was refused (message and note on one line), empty when none was.
    std::wstring refusal;
};

class InputPlugin {
public:
    // The per-reader settings of section "Input." + name.
    struct Config {
        int32_t priority = 0;
        std::wstring ext;  // extensions separated by ','; empty: those of the file filter
    };

    InputPlugin(std::wstring name, std::wstring fileFilter, int flag, std::wstring information = {});
    virtual ~InputPlugin();
    InputPlugin(const InputPlugin&) = delete;
    InputPlugin& operator=(const InputPlugin&) = delete;

    // The opened file, or empty when this reader cannot open it.
    virtual std::shared_ptr<InputFile> createFile(const std::wstring& path, int track) = 0;
    virtual void showSetting(HWND parent);

    std::vector<std::wstring> getExtList() const;
    void setExtList(const std::wstring& text);
    // Gives "priority" the registration index as default and loads the reader's settings.
    void loadConfig(int index);

    const std::wstring& name() const { return name_; }
    const std::wstring& fileFilter() const { return fileFilter_; }
    const std::wstring& information() const { return information_; }
    int flag() const { return flag_; }
    const std::string& section() const { return section_; }
    Config config;
    // Why the last createFile refused the file or one of its streams, for the open's message;
    // set and read under the input service's open lock.
    std::wstring refusal;

private:
    std::wstring name_;
    std::wstring fileFilter_;
    std::wstring information_;
    int flag_ = 0;
    std::string section_;
    System::Config group_{section_.c_str()};  // after config and section_: stores them when the reader goes
};

// A file-dialog filter list from (description, patterns) pairs.
std::wstring makeFileFilter(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> entries);

}  // namespace Plugin
