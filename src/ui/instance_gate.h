// One window per projects folder. A file manager's "Open With" starts the
// program again for every video; as desktop programs do, that second start
// hands its videos to the window already open, which imports them and comes
// to the front, and then ends, so two windows never edit one project side
// by side. The first start for a folder holds a lock file and listens on a
// local socket, both in a folder only the user can read (the user's runtime
// folder, or the program's cache folder), named after the projects folder,
// so a window on another folder (--library) is a window of its own.
//
// Threading: the main thread, with a running event loop for the first start.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <filesystem>
#include <memory>

namespace orvana {

class InstanceGate : public QObject {
    Q_OBJECT

public:
    // The gate for the projects folder `library`. Never throws: a gate that
    // cannot be set up (no private folder can be made) lets every start be
    // a first one.
    explicit InstanceGate(const std::filesystem::path& library, QObject* parent = nullptr);
    ~InstanceGate() override;

    // Whether this is the first start for the folder; it then listens for
    // the starts that follow.
    [[nodiscard]] bool first() const { return first_; }

    // For a later start: hands `urls` (the videos it was given, possibly
    // none) to the first start and waits until it took them, at most
    // `timeoutMs`. False when it could not (the first start is busy or
    // stuck): this start then opens a window of its own.
    [[nodiscard]] bool handOver(const QStringList& urls, int timeoutMs = 5000);

signals:
    // A later start handed these over (the first start's side).
    void opened(const QStringList& urls);

private:
    void take();

    bool first_ = true;
    int lock_ = -1;  // held open, and flock'ed, for as long as this first start runs
    QString socket_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace orvana
