#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// Keeps a picture as a build artefact, for a person to look at. Returns the
// file written, or an empty string when it could not be written.
inline QString SaveArtifact(const QImage& image, const QString& name) {
    QString folder = qEnvironmentVariable("PRESSVAULT_ARTIFACT_DIR");
#ifdef PRESSVAULT_ARTIFACT_DIR
    if (folder.isEmpty()) folder = QStringLiteral(PRESSVAULT_ARTIFACT_DIR);
#endif
    if (folder.isEmpty() || !QDir().mkpath(folder)) return QString();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    return image.save(file) ? file : QString();
}

inline QString SaveScreenshot(QWidget& widget, const QString& name) {
    return SaveArtifact(widget.grab().toImage(), name);
}
