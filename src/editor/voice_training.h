// Learning the user's voice in the background, from the window. After a
// save (an export marks its lines known and saves too), the known lines of
// all the user's projects (Project::known) are counted; once at least two
// minutes of their speech are new since the last learning, the voice is
// learned again from all of them (speech/voice_learner.h) on a thread of
// its own at the lowest priority, whose tools, started from it as worker
// programs, inherit that priority. A line counts as new until it has been
// learned from, whether the profile was kept or not, so that the same
// speech does not start learning again and again; a small file beside the
// profile ("default.learned", one line id a line) remembers which.
//
// Threading: the object belongs to the main thread. Learning runs on one
// thread it owns, stopped and joined when the object goes (the window
// closes): the old profile then stays whole and the working files go.
#pragma once

#include "model/project.h"
#include "speech/voice_learner.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace orvana {

class VoiceTraining : public QObject {
    Q_OBJECT
    // True while learning runs.
    Q_PROPERTY(bool learning READ learning NOTIFY learningChanged)
    // What learning is doing now ("Learning your voice…"), or what the last
    // learning came to; empty before any.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    struct Options {
        std::filesystem::path profile = VoiceProfile::standardFolder();
        double newSeconds = 120;  // new known speech that starts learning
        VoiceLearner::Options learner;
    };

    explicit VoiceTraining(QObject* parent = nullptr);
    VoiceTraining(Options options, QObject* parent);
    ~VoiceTraining() override;

    [[nodiscard]] bool learning() const { return learning_; }
    [[nodiscard]] QString status() const { return status_; }

    // Seconds of speech in the known lines of `projects` not yet learned from.
    [[nodiscard]] double newSeconds(const std::vector<Project>& projects) const;

    // Starts learning from the known lines of `projects` (their folders in
    // `root`) when nothing is being learned and newSeconds() reaches
    // Options::newSeconds. Quick: only counts on the calling thread.
    void consider(const std::vector<Project>& projects, const std::filesystem::path& root);

    // Stops learning, if it runs, and waits for its thread.
    void stop();

signals:
    void learningChanged();
    void statusChanged();
    // Learning ended, and did not stop: `kept` when a new profile is in place.
    void finished(bool kept);

private:
    struct Job;
    void setStatus(const QString& text);
    void ended(bool kept, const QString& message, const std::set<std::string>& learned);

    Options options_;
    std::set<std::string> learned_;  // ids of the lines learned from, as text
    bool learning_ = false;
    QString status_;
    std::unique_ptr<Job> job_;
};

}  // namespace orvana
