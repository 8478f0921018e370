// What a screen reader hears of a long job (making captions, an export,
// the preview copy, finding the speaker): that it started, each quarter of
// the way, and that it is done or failed; never every percent, which would
// drown whatever else is said.
//
// A view puts one in the window per job and binds the job's progress
// (undefined while none runs, 0…1 while one does), its problem (the error
// it left, empty when none) and whether it ended with its result. The
// announcer is itself the live region: an alert without size whose
// accessible name is the latest announcement. Qt Quick 6.4 has no call to
// announce a text, so a change of the name (which Qt sends as a name
// change) and an alert event carry it to the screen reader.
//
// Main thread only.
#pragma once

#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvana {

class JobAnnouncer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // What the user knows the job by: "Making captions".
    Q_PROPERTY(QString job READ job WRITE setJob NOTIFY jobChanged)
    Q_PROPERTY(QVariant progress READ progress WRITE setProgress NOTIFY progressChanged)
    // Read when the job ends: a problem makes it "failed", a job that ended
    // without its result (cancelled) "stopped".
    Q_PROPERTY(QString problem READ problem WRITE setProblem NOTIFY problemChanged)
    Q_PROPERTY(bool succeeded READ succeeded WRITE setSucceeded NOTIFY succeededChanged)
    // The latest announcement; empty until the first.
    Q_PROPERTY(QString text READ text NOTIFY announced)

public:
    explicit JobAnnouncer(QQuickItem* parent = nullptr);

    [[nodiscard]] QString job() const { return job_; }
    void setJob(const QString& job);
    [[nodiscard]] QVariant progress() const { return progress_; }
    void setProgress(const QVariant& progress);
    [[nodiscard]] QString problem() const { return problem_; }
    void setProblem(const QString& problem);
    [[nodiscard]] bool succeeded() const { return succeeded_; }
    void setSucceeded(bool succeeded);
    [[nodiscard]] QString text() const { return text_; }

signals:
    void jobChanged();
    void progressChanged();
    void problemChanged();
    void succeededChanged();
    void announced(const QString& text);

protected:
    void componentComplete() override;

private:
    void say(const QString& text);
    // After the job ended: its problem and result are read once the
    // bindings that end it have all been told, on the next turn of the loop.
    void sayEnd();

    QString job_;
    QVariant progress_;
    QString problem_;
    bool succeeded_ = true;
    QString text_;
    bool running_ = false;
    int quarters_ = 0;  // of the running job, already told (1…3)
    int endsPending_ = 0;
};

}  // namespace orvana
