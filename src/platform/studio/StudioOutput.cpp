/*
 * Sound playback comes in two forms, both handing out integer handles for sounds and voices that
 * start at 1 and are never reused, with 0 meaning failure. SilentOutput decodes only a file's
 * length and counts each voice down on a timer. OpenAlOutput uploads 16-bit data to OpenAL
 * buffers, keeps a table of block peaks for each sound, and makes its context current before every
 * group of AL calls. OpenOutput tries the default device and falls back to the silent form, whose
 * timing can be fixed through SetSilentStep.
 */
#include "platform/studio/StudioOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/Stream.h"
#include "core/Trace.h"

namespace studio {

namespace {

// When positive, each SilentOutput::Update advances voices by exactly this many seconds; zero or
// less makes it use the real time elapsed since the last Update.
float gSilentStep = 0.0f;

// Reads the whole file as 16-bit frames; false when libsndfile can't open it or it has no frames.
bool DecodeFile(const std::string& path, std::vector<short>* samples, int* channels, int* rate, float* seconds)
{
    if (IsNotRegularFile(path))
        return false;  // a pipe or a device could keep the game waiting for ever
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    // A file with no frames, no rate or no channels counts as unreadable, so later code never
    // divides by a zero rate or stores an empty sound.
    bool ok = info.frames > 0 && info.samplerate > 0 && info.channels > 0;
    if (ok) {
        *channels = info.channels;
        *rate = info.samplerate;
        *seconds = static_cast<float>(static_cast<double>(info.frames) / info.samplerate);
        // A null samples pointer asks for the length and format only, so nothing is decoded;
        // SilentOutput relies on this.
        if (samples) {
            samples->resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
            const sf_count_t read = sf_readf_short(file, samples->data(), info.frames);
            // Shrinks to the frames actually read: a stereo file reporting 1000 frames that yields
            // 900 keeps 1800 shorts, and a negative read leaves it empty.
            samples->resize(static_cast<std::size_t>(read < 0 ? 0 : read) * static_cast<std::size_t>(info.channels));
            ok = read > 0;
        }
    }
    sf_close(file);
    return ok;
}

// ---- Silent ---------------------------------------------------------------------------------------------

class SilentOutput : public Output {
public:
    bool IsDevice() const override { return false; }

    // Handles come from a pre-incremented counter, so the first sound is 1 and a failed load
    // returns 0 without using up a number.
    int LoadSound(const std::string& path, float* seconds) override
    {
        int channels = 0, rate = 0;
        float length = 0.0f;
        if (!DecodeFile(path, nullptr, &channels, &rate, &length))
            return 0;
        sounds_[++lastSound_] = length;
        *seconds = length;
        return lastSound_;
    }
    int CreateVoice() override
    {
        voices_[++lastVoice_] = Voice{};
        return lastVoice_;
    }
    void DestroyVoice(int voice) override { voices_.erase(voice); }
    void Play(int voice, int sound, bool loop) override
    {
        auto it = voices_.find(voice);
        auto found = sounds_.find(sound);
        if (it == voices_.end())
            return;
        // An unknown sound handle still resets the voice, leaving it stopped with length 0.
        it->second.playing = found != sounds_.end();
        it->second.length = found != sounds_.end() ? found->second : 0.0;
        it->second.remaining = it->second.length;
        it->second.loop = loop;
    }
    void Stop(int voice) override
    {
        auto it = voices_.find(voice);
        if (it != voices_.end())
            it->second.playing = false;
    }
    void SetLooping(int voice, bool loop) override
    {
        auto it = voices_.find(voice);
        if (it == voices_.end() || it->second.loop == loop)
            return;
        it->second.loop = loop;
        // Turning looping off restarts the countdown at the full length, so the voice then runs
        // one whole length more.
        if (!loop)
            it->second.remaining = it->second.length;
    }
    void SetPaused(int voice, bool paused) override
    {
        auto it = voices_.find(voice);
        if (it != voices_.end())
            it->second.paused = paused;
    }
    // Gain, position and pitch do not change the timing here; the countdown ignores pitch.
    void SetVoice(int, float, float pitch, bool, const Vector&) override { (void)pitch; }
    bool IsPlaying(int voice) override
    {
        auto it = voices_.find(voice);
        return it != voices_.end() && it->second.playing;
    }
    float PeakAhead(int, float) override { return 0.0f; }
    void SetListener(const Attributes3D&) override {}
    // Example with a step of 0.1 and a 0.25 s sound: remaining goes 0.15, 0.05, then -0.05, so the
    // voice stops on the third Update. Looping and paused voices are not counted down.
    void Update() override
    {
        const auto now = std::chrono::steady_clock::now();
        double dt = gSilentStep > 0.0f ? gSilentStep : std::chrono::duration<double>(now - last_).count();
        last_ = now;
        for (auto& [id, voice] : voices_) {
            if (voice.playing && !voice.paused && !voice.loop) {
                voice.remaining -= dt;
                if (voice.remaining <= 0.0)
                    voice.playing = false;
            }
        }
    }

private:
    struct Voice {
        bool playing = false;
        bool paused = false;
        bool loop = false;
        double length = 0.0;
        double remaining = 0.0;
    };
    std::map<int, double> sounds_;
    std::map<int, Voice> voices_;
    int lastSound_ = 0;
    int lastVoice_ = 0;
    // Set at construction, so the first Update's wall-clock step is measured from when the output
    // was made.
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// ---- OpenAL Soft ----------------------------------------------------------------------------------------

// Sounds closer than this are at full level; beyond it the level falls with the inverse distance.
constexpr float kReferenceDistance = 2.0f;

class OpenAlOutput : public Output {
public:
    OpenAlOutput(ALCdevice* device, ALCcontext* context) : device_(device), context_(context)
    {
        Current();
        // The inverse falloff starts at the reference distance each source gets in CreateVoice.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }
    ~OpenAlOutput() override
    {
        Current();
        // Sources are deleted before buffers, since OpenAL refuses to delete a buffer that is
        // still attached to a source.
        for (auto& [id, voice] : voices_) {
            alSourceStop(voice.source);
            alDeleteSources(1, &voice.source);
        }
        for (auto& [id, buffer] : buffers_)
            alDeleteBuffers(1, &buffer.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    bool IsDevice() const override { return true; }

    int LoadSound(const std::string& path, float* seconds) override
    {
        std::vector<short> samples;
        int channels = 0, rate = 0;
        float length = 0.0f;
        if (!DecodeFile(path, &samples, &channels, &rate, &length))
            return 0;
        // Only one or two channels map onto an OpenAL 16-bit format, so other counts are refused.
        if (channels != 1 && channels != 2) {
            Trace("Studio: %s has %d channels; only mono and stereo files play", path.c_str(), channels);
            return 0;
        }
        Current();
        ALuint buffer = 0;
        // Clears any earlier error so that the check below sees only the errors of these two
        // calls.
        alGetError();
        alGenBuffers(1, &buffer);
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(short)), rate);
        if (alGetError() != AL_NO_ERROR) {
            // On failure the buffer is dropped before a handle is taken, so lastSound_ does not
            // advance.
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        Buffer& stored = buffers_[++lastSound_];
        stored.buffer = buffer;
        stored.rate = rate;
        // One peak per block of 512 frames, taken over all channels and scaled into 0..1. A stereo
        // sound of 1300 frames has 2600 samples and gives three peaks, over 1024, 1024 and 552
        // samples.
        for (std::size_t i = 0; i < samples.size(); i += kPeakBlock * static_cast<std::size_t>(channels)) {
            int peak = 0;
            const std::size_t end = std::min(samples.size(), i + kPeakBlock * static_cast<std::size_t>(channels));
            for (std::size_t k = i; k < end; ++k)
                peak = std::max(peak, std::abs(static_cast<int>(samples[k])));
            stored.peaks.push_back(static_cast<float>(peak) / 32768.0f);
        }
        *seconds = length;
        return lastSound_;
    }
    int CreateVoice() override
    {
        Current();
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        // Returns 0 when OpenAL has no source to give.
        if (alGetError() != AL_NO_ERROR)
            return 0;
        alSourcef(source, AL_REFERENCE_DISTANCE, kReferenceDistance);
        voices_[++lastVoice_] = Voice{source};
        return lastVoice_;
    }
    void DestroyVoice(int voice) override
    {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return;
        Current();
        alSourceStop(it->second.source);
        alDeleteSources(1, &it->second.source);
        voices_.erase(it);
    }
    void Play(int voice, int sound, bool loop) override
    {
        auto it = voices_.find(voice);
        auto found = buffers_.find(sound);
        if (it == voices_.end())
            return;
        Current();
        Voice& v = it->second;
        // Stopping first lets a voice be reused; with an unknown sound it stays stopped with sound
        // 0, so PeakAhead reports 0.
        alSourceStop(v.source);
        v.waiting = false;
        v.sound = 0;
        if (found == buffers_.end())
            return;
        v.sound = sound;
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(found->second.buffer));
        alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // A held voice only records that it should start; SetPaused(false) starts it later.
        if (v.held)
            v.waiting = true;
        else
            alSourcePlay(v.source);
    }
    void Stop(int voice) override
    {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return;
        Current();
        alSourceStop(it->second.source);
        // Clearing waiting stops a later unpause from starting a sound that was stopped while
        // held.
        it->second.waiting = false;
    }
    void SetLooping(int voice, bool loop) override
    {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return;
        Current();
        alSourcei(it->second.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    void SetPaused(int voice, bool paused) override
    {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return;
        Current();
        Voice& v = it->second;
        // held outlives Play calls, so every sound played during the pause waits for it to end.
        v.held = paused;
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING)
            alSourcePause(v.source);
        else if (!paused && (state == AL_PAUSED || v.waiting))
            alSourcePlay(v.source);
        if (!paused)
            v.waiting = false;
    }
    void SetVoice(int voice, float gain, float pitch, bool spatial, const Vector& position) override
    {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return;
        Current();
        const ALuint source = it->second.source;
        // Pitch is kept at 0.01 or more and stored because PeakAhead scales its look-ahead by it.
        it->second.pitch = pitch < 0.01f ? 0.01f : pitch;
        alSourcef(source, AL_GAIN, gain < 0.0f ? 0.0f : gain);
        alSourcef(source, AL_PITCH, it->second.pitch);
        // A non-spatial voice is placed at the origin relative to the listener, so it always
        // sounds at the listener. Spatial positions mirror x, as SetListener does.
        alSourcei(source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        if (spatial)
            alSource3f(source, AL_POSITION, -position.x, position.y, position.z);
        else
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    bool IsPlaying(int voice) override
    {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return false;
        // A voice waiting out a pause counts as playing even though its source is stopped.
        if (it->second.waiting)
            return true;
        Current();
        ALint state = 0;
        alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED;
    }
    // Example at 44100 Hz, pitch 1 and 0.05 s: 2205 frames / 512 = 4, plus 2 gives 6 blocks. From
    // offset 1000 the scan starts at block 1 and covers blocks 1 to 6. The extra two blocks catch
    // the partly heard blocks at each end. Looping sounds wrap around through the modulo, and the
    // span is capped at the block count so no block is read twice. A voice that is not actually
    // playing, such as a paused or waiting one, reports 0.
    float PeakAhead(int voice, float seconds) override
    {
        auto it = voices_.find(voice);
        if (it == voices_.end())
            return 0.0f;
        auto found = buffers_.find(it->second.sound);
        if (found == buffers_.end() || found->second.peaks.empty())
            return 0.0f;
        Current();
        const ALuint source = it->second.source;
        ALint state = 0, offset = 0, looping = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            return 0.0f;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(source, AL_LOOPING, &looping);
        const Buffer& b = found->second;
        const std::size_t blocks = b.peaks.size();
        const std::size_t first = static_cast<std::size_t>(std::max(offset, 0)) / kPeakBlock;
        const std::size_t span =
            static_cast<std::size_t>(seconds * static_cast<float>(b.rate) * it->second.pitch) / kPeakBlock + 2;
        float peak = 0.0f;
        for (std::size_t k = 0; k < std::min(span, blocks); ++k) {
            const std::size_t block = first + k;
            if (block >= blocks && !looping)
                break;
            peak = std::max(peak, b.peaks[block % blocks]);
        }
        return peak;
    }
    void SetListener(const Attributes3D& l) override
    {
        // Left-handed to right-handed: x is mirrored.
        Current();
        alListener3f(AL_POSITION, -l.position.x, l.position.y, l.position.z);
        alListener3f(AL_VELOCITY, -l.velocity.x, l.velocity.y, l.velocity.z);
        const ALfloat orientation[6] = {-l.forward.x, l.forward.y, l.forward.z, -l.up.x, l.up.y, l.up.z};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    // OpenAL advances playback by itself, so there is no per-frame work.
    void Update() override {}

private:
    void Current()
    {
        // Switches context only when another one is current, which spares a call in the usual
        // case.
        if (alcGetCurrentContext() != context_)
            alcMakeContextCurrent(context_);
    }

    struct Voice {
        ALuint source = 0;
        int sound = 0;          // the sound last given to play
        // The pitch last given to SetVoice, after clamping.
        float pitch = 1.0f;
        bool held = false;      // its bus chain is paused
        bool waiting = false;   // started while held: plays once the pause ends
    };
    // A decoded sound and the peak of each block of its frames.
    struct Buffer {
        ALuint buffer = 0;
        int rate = 0;
        std::vector<float> peaks;
    };
    // Frames per entry in Buffer::peaks; PeakAhead turns sample offsets into block indices with
    // it.
    static constexpr std::size_t kPeakBlock = 512;

    ALCdevice* device_;
    ALCcontext* context_;
    std::map<int, Buffer> buffers_;
    std::map<int, Voice> voices_;
    int lastSound_ = 0;
    int lastVoice_ = 0;
};

} // namespace

// Applies to every SilentOutput from the next Update onward.
void SetSilentStep(float seconds)
{
    gSilentStep = seconds;
}

std::unique_ptr<Output> MakeSilentOutput()
{
    return std::make_unique<SilentOutput>();
}

std::unique_ptr<Output> OpenOutput()
{
    // A null name opens the default device.
    ALCdevice* device = alcOpenDevice(nullptr);
    // The device's own limiter catches what the mix's headroom does not: no sample clips at full scale.
    const ALCint attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    // Anything already created is torn down in reverse order before falling back, so a failed open
    // leaves no device held.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
        Trace("Studio: no audio device could be opened; sound is silent");
        return MakeSilentOutput();
    }
    return std::make_unique<OpenAlOutput>(device, context);
}

} // namespace studio
