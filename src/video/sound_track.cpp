// Decoding, resampling, trimming and AAC encoding of an export's sound.
#include "video/sound_track.h"

#include "model/error.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvana::VideoPipeline {

// Sound is pulled from the source only as output time asks for it: writeUntil sends the encoder
// one frame from the FIFO when enough has gathered, and otherwise has readMore decode a packet
// whose frames pass through resample and keep into that FIFO. Without usable sound the constructor
// leaves early with encoder_ null, and writeUntil then does nothing. Two counts run side by side:
// next_ places resampled samples in the source, cuts included, while written_ counts only samples
// sent to the encoder and so gives their timestamps.
SoundTrack::SoundTrack(const std::filesystem::path& source, const Cuts::Timeline& timeline, std::stop_token stop,
                       int bitRate)
    : in_(source, stop), start_(timeline.pieces.empty() ? 0 : timeline.pieces.front().start), stop_(std::move(stop)) {
    in_.completeStreamInfo(false);
    index_ = in_.firstAudioStream();
    if (index_ < 0) return;
    AVStream* s = in_->streams[index_];
    decoder_ = media::openDecoder(s, 1);
    if (!decoder_) return;
    in_.readOnly(index_);

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) throw CaptionError::exportFailed("the sound encoder is not available.");
    encoder_.reset(avcodec_alloc_context3(aac));
    if (!encoder_) throw std::bad_alloc();
    int rate = decoder_->sample_rate > 0 ? decoder_->sample_rate : 48000;
    bool supported = false;
    // The list ends with a zero and may be null; a rate that is not in it, or a null list, gives
    // 48000.
    for (const int* r = aac->supported_samplerates; r && *r; ++r) supported = supported || *r == rate;
    encoder_->sample_rate = supported ? rate : 48000;
    // The resampler mixes to this count: a six-channel source becomes stereo, and an unknown count
    // of 0 becomes mono.
    int channels = std::clamp(decoder_->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&encoder_->ch_layout, channels);
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->bit_rate = channels == 1 ? bitRate / 2 : bitRate;
    encoder_->time_base = {1, encoder_->sample_rate};
    encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    media::check(avcodec_open2(encoder_.get(), aac, nullptr));
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4096));
    if (!fifo_) throw std::bad_alloc();
    const double outRate = encoder_->sample_rate;
    splicer_.emplace(joins::runs(timeline, outRate), outRate,
                     joins::Layout{.format = joins::Layout::Format::f32, .channels = channels, .planar = true});
    // Aims a second early so that decoding is under way before the first piece. Landing exactly
    // there at 48 kHz makes next_ begin at -48000, and the splicer drops what precedes the first
    // run.
    media::seekTo(in_.get(), index_, start_ - 1);
    packet_ = media::makePacket();
}

void SoundTrack::writeUntil(double seconds, AVFormatContext* out) {
    if (!present() || finished_) return;
    const int frameSize = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
    // Whole frames may overshoot: at 48 kHz with 1024-sample frames, asking for 1 second stops
    // after 47 frames, at sample 48128.
    while (!finished_ && static_cast<double>(written_) / encoder_->sample_rate < seconds) {
        if (stop_.stop_requested()) return;
        if (av_audio_fifo_size(fifo_.get()) >= frameSize) {
            encodeFromFifo(frameSize, out);
        } else if (!sourceDone_) {
            readMore();
        } else {
            // The encoder takes a short frame only as its last, so the remainder waits until no
            // more sound can arrive.
            if (av_audio_fifo_size(fifo_.get()) > 0) encodeFromFifo(av_audio_fifo_size(fifo_.get()), out);
            media::check(avcodec_send_frame(encoder_.get(), nullptr));
            drain(out);
            finished_ = true;
        }
    }
}

// Decodes one more packet's worth of sound into the FIFO (trimmed).
void SoundTrack::readMore() {
    int r = av_read_frame(in_.get(), packet_.get());
    if (r == AVERROR_EOF) {
        // The decoder must be emptied before the resampler, since its last frames still pass
        // through it.
        avcodec_send_packet(decoder_.get(), nullptr);
        receiveDecoded();
        resample(nullptr);  // what the resampler still holds
        sourceDone_ = true;
        return;
    }
    // A read broken off by a stop is not an error; writeUntil sees the stop on its next round and
    // returns before flushing the encoder.
    if (r < 0 && stop_.stop_requested()) {
        sourceDone_ = true;
        return;
    }
    media::check(r);
    if (packet_->stream_index == index_) {
        r = avcodec_send_packet(decoder_.get(), packet_.get());
        // Damaged data does not end the export; other decoder errors throw.
        if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) media::check(r);
        receiveDecoded();
    }
    av_packet_unref(packet_.get());
}

void SoundTrack::receiveDecoded() {
    media::Frame frame = media::makeFrame();
    for (;;) {
        int r = avcodec_receive_frame(decoder_.get(), frame.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r == AVERROR_INVALIDDATA) continue;
        media::check(r);
        resample(frame.get());
        av_frame_unref(frame.get());
    }
}

void SoundTrack::resample(const AVFrame* in) {
    // Built from the first decoded frame, which states the real format, layout and rate.
    if (in && !swr_) {
        SwrContext* raw = nullptr;
        media::check(swr_alloc_set_opts2(&raw, &encoder_->ch_layout, AV_SAMPLE_FMT_FLTP, encoder_->sample_rate,
                                         const_cast<AVChannelLayout*>(&in->ch_layout), static_cast<AVSampleFormat>(in->format),
                                         in->sample_rate, 0, nullptr));
        swr_.reset(raw);
        media::check(swr_init(swr_.get()));
        // With start_ at 10 s and 48 kHz, a first frame at 9.98 s gives -960 and one at 12 s gives
        // 96000. Later frames are placed by sample count alone.
        double t0 = media::frameTime(in, in_->streams[index_], media::origin(in_.get()));
        // Source sample of the next resampled sample; a stream that starts
        // late is preceded by silence (the splicer's).
        next_ = std::isfinite(t0) ? std::llround((t0 - start_) * encoder_->sample_rate) : 0;
    }
    if (!swr_) return;
    media::Frame out = media::makeFrame();
    out->format = AV_SAMPLE_FMT_FLTP;
    out->sample_rate = encoder_->sample_rate;
    media::check(av_channel_layout_copy(&out->ch_layout, &encoder_->ch_layout));
    // An upper bound that includes samples the resampler holds back; n below is the true count.
    int room = swr_get_out_samples(swr_.get(), in ? in->nb_samples : 0);
    if (room <= 0) return;
    out->nb_samples = room;
    media::check(av_frame_get_buffer(out.get(), 0));
    int n = swr_convert(swr_.get(), out->data, room, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                        in ? in->nb_samples : 0);
    media::check(n);
    keep(out->data, n);
}

// Queues what falls inside the runs of the samples from next_ on, faded
// near the joins, and moves next_ past them.
void SoundTrack::keep(uint8_t* const* planes, long long samples) {
    splicer_->add(next_, planes, samples);
    // Must run until empty before the caller frees its frame, because pieces can point into those
    // planes; the FIFO copies them.
    while (auto piece = splicer_->next())
        media::check(av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(piece->planes.data()),
                                         static_cast<int>(piece->count)));
    next_ += samples;
    // Ends reading after the last run, so the rest of the source is not decoded.
    if (splicer_->done()) sourceDone_ = true;
}

void SoundTrack::encodeFromFifo(int samples, AVFormatContext* out) {
    media::Frame frame = media::makeFrame();
    frame->nb_samples = samples;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = encoder_->sample_rate;
    media::check(av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout));
    media::check(av_frame_get_buffer(frame.get(), 0));
    media::check(av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), samples));
    // Counted in samples, matching the encoder's time base, so cuts leave no gaps: 0, 1024, 2048.
    frame->pts = written_;
    written_ += samples;
    media::check(avcodec_send_frame(encoder_.get(), frame.get()));
    drain(out);
}

void SoundTrack::drain(AVFormatContext* out) {
    media::Packet p = media::makePacket();
    for (;;) {
        int r = avcodec_receive_packet(encoder_.get(), p.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
        media::check(r);
        p->stream_index = stream_->index;
        av_packet_rescale_ts(p.get(), encoder_->time_base, stream_->time_base);
        // Takes over the packet's data and leaves it blank, ready for the next round.
        media::check(av_interleaved_write_frame(out, p.get()));
    }
}

}  // namespace orvana::VideoPipeline
