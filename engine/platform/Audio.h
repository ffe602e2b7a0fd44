#pragma once
// Sound on SDL2_mixer. Audio::Open tries the default device, then SDL's dummy driver; failing
// both the game runs silent after one warning (never a crash). Clips exist whether or not a device
// opened, so looking a clip up never depends on the sound hardware.
//
// AudioSource (a component) plays its Clip on a channel of its own (music: Loop = true);
// PlayOneShot plays an effect on a free channel with Volume * volumeScale as that CHANNEL's volume,
// so overlapping effects keep their own volumes. At least 16 channels; when all are busy the
// oldest effect is cut.
//
// Decoded sound shares one budget (Audio::MaxDecodedBytes), as decoded pictures do: a clip that
// would take the sounds over it stays silent, with one warning. A clip read from a file holds
// its bytes only while it decodes.

#include "engine/platform/WavCheck.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace Brindlemoor::Engine {

class AudioClip {
public:
    // From the bytes of a RIFF/WAVE file, decoded when the device is open and first played; a
    // file the header check refuses (WavCheck.h) or SDL cannot decode stays silent. `file` names
    // it in warnings (the name when empty).
    AudioClip(std::string name, std::vector<std::uint8_t> fileBytes, std::string file = "");
    // From a file read (through ReadBoundedFile, up to maxBytes) each time it is decoded, its
    // bytes let go once decoded: clips waiting to be played, or played and decoded, hold none.
    static std::shared_ptr<AudioClip> FromFile(std::string name, std::filesystem::path source, std::string file,
                                               std::uint64_t maxBytes);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return _name; }
    // Engine use: the decoded chunk, or nullptr when silent or undecodable.
    Mix_Chunk* Chunk();

private:
    void Decode();
    void FreeChunk();

    std::string _name;
    std::string _file;
    std::vector<std::uint8_t> _bytes;
    std::filesystem::path _source;
    std::uint64_t _maxSourceBytes = 0;
    Mix_Chunk* _chunk = nullptr;
    // What the chunk counts in Audio::DecodedBytes.
    std::uint64_t _decodedBytes = 0;
    bool _triedDecode = false;
    std::uint64_t _deviceEpoch = 0;
};

class Audio {
public:
    // Opens the device (idempotent): the default driver, then fallbackDriver. False when silent.
    static bool Open(const std::string& fallbackDriver = "dummy");
    static void Close();
    static bool IsOpen();
    static bool IsSilent() { return !IsOpen(); }
    static int ChannelCount();
    // Name of the SDL audio driver in use ("" when silent).
    static std::string DriverName();

    // An effect on a free channel at `volume` (0..1); returns the channel, or -1 (silent/none).
    static int PlayEffect(AudioClip* clip, float volume);
    // Effects started since Open (for tests; counts in silent mode too).
    static int EffectsStarted();
    static float ChannelVolume(int channel);
    // Engine use: epoch of the current device, bumped on every Open.
    static std::uint64_t DeviceEpoch();
    // The format sounds are decoded to (44.1 kHz 16-bit stereo until a device opens).
    static AudioDeviceFormat DeviceFormat();

    // While the game is hidden: every channel, the music's included, holds where it is, and
    // Resume lets them go on from there. Both do nothing when silent or already so.
    static void Pause();
    static void Resume();
    static bool IsPaused();
    // All sounds decoded for the open device at once. The shipped ones take 7.1 MB (7.7 MB on a
    // 48 kHz device), most of it the music; this is six times that, room for the music at its
    // longest (96 s, 18.4 MB at 48 kHz) beside every effect, and keeps a folder of sounds each
    // at its own limits from taking more than this.
    static constexpr std::uint64_t MaxDecodedBytes = std::uint64_t{48} << 20;
    // Decoded bytes of the clips decoded for the open device.
    static std::uint64_t DecodedBytes();
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> Clip;
    bool Loop = false;
    float Volume = 1.0f;
    bool PlayOnAwake = false;

    void Play();
    void Stop();
    // Playing its Clip (a looping source stays playing until Stop, also when silent).
    bool IsPlaying() const;
    // An effect through this source: channel volume = Volume * volumeScale.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f) { PlayOneShot(clip.get(), volumeScale); }

    void Awake() override;
    void Update() override;  // keeps the channel volume in step with Volume
    void OnDestroy() override;

private:
    int _channel = -1;
    bool _playing = false;
    AudioClip* _playingClip = nullptr;
};

}  // namespace Brindlemoor::Engine
