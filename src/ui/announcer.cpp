/*
 * Turns changes of a job's progress into a few spoken announcements. setProgress compares the new
 * value with running_ and quarters_ to find a start, a new quarter or an end, and every text goes
 * out through say. The end is held back one turn of the event loop, so that problem_ and
 * succeeded_ are up to date when sayEnd reads them.
 */
#include "ui/announcer.h"

#include <QAccessible>
#include <QTimer>
#include <QtQuick/private/qquickaccessibleattached_p.h>

#include <algorithm>
#include <cmath>

namespace orvana {

JobAnnouncer::JobAnnouncer(QQuickItem* parent) : QQuickItem(parent) {
    setWidth(0);
    setHeight(0);
}

void JobAnnouncer::componentComplete() {
    QQuickItem::componentComplete();
    auto* attached = qobject_cast<QQuickAccessibleAttached*>(qmlAttachedPropertiesObject<QQuickAccessibleAttached>(this, true));
    if (attached) attached->setRole(QAccessible::AlertMessage);
    // A job already under way when the view is made is told of as started.
    if (progress_.isValid() && !progress_.isNull()) {
        // Keeps the next setProgress from announcing the same start again.
        running_ = true;
        say(tr("%1 started").arg(job_));
    }
}

void JobAnnouncer::setJob(const QString& job) {
    if (job == job_) return;
    job_ = job;
    emit jobChanged();
}

void JobAnnouncer::setProblem(const QString& problem) {
    if (problem == problem_) return;
    problem_ = problem;
    emit problemChanged();
}

void JobAnnouncer::setSucceeded(bool succeeded) {
    if (succeeded == succeeded_) return;
    succeeded_ = succeeded;
    emit succeededChanged();
}

void JobAnnouncer::setProgress(const QVariant& progress) {
    const bool wasRunning = progress_.isValid() && !progress_.isNull();
    progress_ = progress;
    const bool runs = progress_.isValid() && !progress_.isNull();
    emit progressChanged();
    // While the view is being built job_ may not be set yet; componentComplete catches up on a
    // running job.
    if (!isComponentComplete()) return;
    if (runs && !running_) {
        running_ = true;
        quarters_ = 0;
        say(tr("%1 started").arg(job_));
    }
    if (runs) {
        bool ok = false;
        const double f = progress_.toDouble(&ok);
        if (!ok || !std::isfinite(f)) return;
        // 0.5 gives 2, so "50% done". 1.0 gives 4 and is held at 3, because completion is left to
        // sayEnd.
        const int quarter = std::clamp(static_cast<int>(std::floor(f * 4)), 0, 3);
        // A jump from 0.1 to 0.8 tells only 75%, and falling progress tells nothing.
        if (quarter > quarters_) {
            quarters_ = quarter;
            say(tr("%1: %2% done").arg(job_).arg(quarter * 25));
        }
    } else if (wasRunning && running_) {
        running_ = false;
        // If the job ends, restarts and ends again before the timers fire, only the last one
        // speaks; if it is running again, none does.
        ++endsPending_;
        QTimer::singleShot(0, this, [this] {
            if (--endsPending_ == 0 && !running_) sayEnd();
        });
    }
}

void JobAnnouncer::sayEnd() {
    if (!problem_.isEmpty())
        say(tr("%1 failed: %2").arg(job_, problem_));
    else if (!succeeded_)
        say(tr("%1 stopped").arg(job_));
    else
        say(tr("%1 done").arg(job_));
}

void JobAnnouncer::say(const QString& text) {
    text_ = text;
    if (auto* attached =
            qobject_cast<QQuickAccessibleAttached*>(qmlAttachedPropertiesObject<QQuickAccessibleAttached>(this, true)))
    {
        if (attached->name() == text) attached->setName(QString());  // the same words again are news too
        attached->setName(text);  // sends the name change
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    emit announced(text);
}

}  // namespace orvana
