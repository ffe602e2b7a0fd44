#include "engine/platform/Audio.h"

#include "engine/platform/BoundedFile.h"
#include "engine/platform/SdlThreads.h"
#include "engine/platform/WavCheck.h"
#include "engine/scene/Messages.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Brindlemoor::Engine {

namespace {

// Channels 0..SourceChannels-1 belong to audio sources (music); the rest take effects.
constexpr int TotalChannels = 32;
constexpr int SourceChannels = 4;
constexpr int EffectGroup = 1;

struct State {
    bool Open = false;
    AudioDeviceFormat Device;
    bool Warned = false;
    bool WarnedFallback = false;
    bool SubsystemUp = false;
    std::uint64_t Epoch = 0;
    int EffectsStarted = 0;
    bool Paused = false;
    bool SourceChannelUsed[SourceChannels] = {};
    // Bytes of the chunks decoded for this device.
    std::uint64_t Decoded = 0;
};
State g_audio;

int ToMixVolume(float v) {
    // The negated test also sends NaN to 0. Values in between are rounded on the mixer's 0 to 128
    // scale, so 0.5 becomes 64.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return MIX_MAX_VOLUME;
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

// The ALSA library prints its own errors to stderr (eight lines on a machine without a sound
// card) before SDL gets to report the failure, which the game then tells in one warning. Its
// handler is set once on the library SDL itself opens; the library is then kept loaded, so the
// handler holds through every later open.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&SilentAlsaErrors);
}

bool TryOpen() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_audio.SubsystemUp = true;
    // The mix stays 16-bit stereo whatever the hardware wants (SDL converts the mix itself), so
    // a decoded sound's size follows from its length; only the rate may follow the device.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_audio.SubsystemUp = false;
        return false;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) != 0) {
        g_audio.Device = {rate, channels, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8)};
    }
    return true;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<std::uint8_t> fileBytes, std::string file)
    : _name(std::move(name)), _file(file.empty() ? _name : std::move(file)), _bytes(std::move(fileBytes)) {}

std::shared_ptr<AudioClip> AudioClip::FromFile(std::string name, std::filesystem::path source, std::string file,
                                               std::uint64_t maxBytes) {
    auto clip = std::make_shared<AudioClip>(std::move(name), std::vector<std::uint8_t>{}, std::move(file));
    clip->_source = std::move(source);
    clip->_maxSourceBytes = maxBytes;
    return clip;
}

AudioClip::~AudioClip() { FreeChunk(); }

void AudioClip::FreeChunk() {
    if (_chunk == nullptr) return;
    Mix_FreeChunk(_chunk);
    _chunk = nullptr;
    // A chunk of an earlier device was no longer counted.
    if (_deviceEpoch == g_audio.Epoch) g_audio.Decoded -= std::min(g_audio.Decoded, _decodedBytes);
    _decodedBytes = 0;
}

Mix_Chunk* AudioClip::Chunk() {
    if (!Audio::IsOpen()) return nullptr;
    if (_deviceEpoch != Audio::DeviceEpoch()) {
        FreeChunk();
        _triedDecode = false;
        _deviceEpoch = Audio::DeviceEpoch();
    }
    if (_chunk == nullptr && !_triedDecode) {
        // Tried once per device: a sound that failed stays silent, with one warning.
        _triedDecode = true;
        Decode();
    }
    return _chunk;
}

void AudioClip::Decode() {
    std::vector<std::uint8_t> read;
    if (!_source.empty()) {
        auto bytes = ReadBoundedFileOrWarn(_source, _maxSourceBytes, "a sound");
        if (!bytes) return;
        read = std::move(*bytes);
    }
    // A clip read from a file lets its bytes go when this returns.
    const std::vector<std::uint8_t>& bytes = _source.empty() ? _bytes : read;
    if (auto refused = RefuseWav(bytes.data(), bytes.size(), g_audio.Device)) {
        Warn("sound " + _file + " refused: " + *refused);
        return;
    }
    std::string why;
    const std::uint64_t wanted = DecodedBytes(*ReadWavHeader(bytes.data(), bytes.size(), why), g_audio.Device);
    if (wanted > Audio::MaxDecodedBytes - std::min(g_audio.Decoded, Audio::MaxDecodedBytes)) {
        char text[200];
        std::snprintf(text, sizeof text, "decoded it would take %.1f MB where the sounds decoded already take %.1f MB of their %llu MiB",
                      static_cast<double>(wanted) / 1e6, static_cast<double>(g_audio.Decoded) / 1e6,
                      static_cast<unsigned long long>(Audio::MaxDecodedBytes >> 20));
        Warn("sound " + _file + " not played: " + text);
        return;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    _chunk = rw != nullptr ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (_chunk == nullptr) {
        Warn("sound " + _file + " could not be decoded: " + Mix_GetError());
        return;
    }
    // The mixer converts in a buffer sized for the largest step of the conversion and keeps it (a
    // 4 kHz 8-channel sound kept 35 MB resident for its 16.8 MB of sound): only the sound stays.
    if (_chunk->allocated != 0) {
        if (void* fitted = SDL_realloc(_chunk->abuf, _chunk->alen)) _chunk->abuf = static_cast<Uint8*>(fitted);
    }
    _decodedBytes = _chunk->alen;
    g_audio.Decoded += _decodedBytes;
}

bool Audio::Open(const std::string& fallbackDriver) {
    if (g_audio.Open) return true;
    PrepareSdlForThreads();
    bool ok = TryOpen();
    if (!ok && !fallbackDriver.empty()) {
        const std::string why = SDL_GetError();
        SDL_setenv("SDL_AUDIODRIVER", fallbackDriver.c_str(), 1);
        ok = TryOpen();
        // The fallback plays nothing a player hears: say so once.
        if (ok && !g_audio.WarnedFallback) {
            Warn("no sound device (" + why + "); playing without sound");
            g_audio.WarnedFallback = true;
        }
    }
    if (!ok) {
        if (!g_audio.Warned) {
            Warn(std::string("no audio device (") + SDL_GetError() + "); running silent");
            g_audio.Warned = true;
        }
        return false;
    }
    Mix_AllocateChannels(TotalChannels);
    Mix_ReserveChannels(SourceChannels);
    Mix_GroupChannels(SourceChannels, TotalChannels - 1, EffectGroup);
    g_audio.Open = true;
    ++g_audio.Epoch;
    g_audio.EffectsStarted = 0;
    g_audio.Decoded = 0;
    return true;
}

void Audio::Close() {
    if (g_audio.Open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        g_audio.Open = false;
        g_audio.Paused = false;
        ++g_audio.Epoch;
        g_audio.Decoded = 0;
    }
    if (g_audio.SubsystemUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_audio.SubsystemUp = false;
    }
    for (bool& used : g_audio.SourceChannelUsed) used = false;
}

bool Audio::IsOpen() { return g_audio.Open; }
int Audio::ChannelCount() { return g_audio.Open ? Mix_AllocateChannels(-1) : 0; }

std::string Audio::DriverName() {
    if (!g_audio.Open) return "";
    const char* name = SDL_GetCurrentAudioDriver();
    return name != nullptr ? name : "";
}

std::uint64_t Audio::DeviceEpoch() { return g_audio.Epoch; }
std::uint64_t Audio::DecodedBytes() { return g_audio.Decoded; }
AudioDeviceFormat Audio::DeviceFormat() { return g_audio.Device; }
int Audio::EffectsStarted() { return g_audio.EffectsStarted; }

void Audio::Pause() {
    if (!g_audio.Open || g_audio.Paused) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
    g_audio.Paused = true;
}

void Audio::Resume() {
    if (!g_audio.Open || !g_audio.Paused) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
    g_audio.Paused = false;
}

bool Audio::IsPaused() { return g_audio.Paused; }

float Audio::ChannelVolume(int channel) {
    if (!g_audio.Open || channel < 0) return 0.0f;
    return static_cast<float>(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME;
}

int Audio::PlayEffect(AudioClip* clip, float volume) {
    if (clip == nullptr) return -1;
    // Counted before the chunk is asked for, so effects that stay silent count too; a null clip
    // does not.
    ++g_audio.EffectsStarted;
    Mix_Chunk* chunk = clip->Chunk();
    if (chunk == nullptr) return -1;
    int channel = Mix_GroupAvailable(EffectGroup);
    if (channel < 0) {
        channel = Mix_GroupOldest(EffectGroup);  // all busy: cut the oldest effect
        if (channel < 0) return -1;
        Mix_HaltChannel(channel);
    }
    // Volume first, so the effect never starts at the previous effect's volume.
    Mix_Volume(channel, ToMixVolume(volume));
    return Mix_PlayChannel(channel, chunk, 0);
}

void AudioSource::Awake() {
    if (PlayOnAwake) Play();
}

void AudioSource::Play() {
    Stop();
    if (!Clip) return;
    // Set before the chunk check, so that a looping source started in silence still reports that
    // it is playing.
    _playing = true;
    _playingClip = Clip.get();
    Mix_Chunk* chunk = Clip->Chunk();
    if (chunk == nullptr) return;
    if (_channel < 0) {
        for (int i = 0; i < SourceChannels; ++i) {
            if (!g_audio.SourceChannelUsed[i]) {
                g_audio.SourceChannelUsed[i] = true;
                _channel = i;
                break;
            }
        }
    }
    if (_channel < 0) return;  // more sources than reserved channels: this one stays silent
    Mix_Volume(_channel, ToMixVolume(Volume));
    // The last argument counts repeats after the first play: 0 plays once, -1 repeats until
    // halted.
    Mix_PlayChannel(_channel, chunk, Loop ? -1 : 0);
}

void AudioSource::Stop() {
    if (_channel >= 0 && Audio::IsOpen()) Mix_HaltChannel(_channel);
    _playing = false;
    _playingClip = nullptr;
}

bool AudioSource::IsPlaying() const {
    if (!_playing) return false;
    if (!Audio::IsOpen() || _channel < 0 || _playingClip == nullptr || _playingClip->Chunk() == nullptr) {
        return Loop;  // silent: a looping source counts as playing until stopped
    }
    // _playing stays true when a sound runs out by itself, so the channel is asked whether it is
    // still busy with this clip.
    return Mix_Playing(_channel) != 0 && Mix_GetChunk(_channel) == _playingClip->Chunk();
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) { Audio::PlayEffect(clip, Volume * volumeScale); }

void AudioSource::Update() {
    if (_playing && _channel >= 0 && Audio::IsOpen()) Mix_Volume(_channel, ToMixVolume(Volume));
}

void AudioSource::OnDestroy() {
    // Stop needs the channel number, so it runs before the channel is handed back for another
    // source to claim.
    Stop();
    if (_channel >= 0 && _channel < SourceChannels) g_audio.SourceChannelUsed[_channel] = false;
    _channel = -1;
}

}  // namespace Brindlemoor::Engine
