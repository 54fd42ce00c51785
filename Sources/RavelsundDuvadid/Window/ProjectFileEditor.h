#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QSplitter;
class QStackedLayout;

namespace Ravelsund {

class MediaThumbnail;

class EditorController;
class FormatButton;
class MarkdownEditor;
class SiteModel;
class SVGDuvadid;

// The editor of the selected project file: its text in the window's text
// editor (coloured by the file's language, Markdown for Markdown files) under
// a header with its path and notes, an SVG picture beside SVG source; a file
// that is not text gets a preview with buttons to open or show it.
class ProjectFileEditor : public QWidget
{
    Q_OBJECT

public:
    ProjectFileEditor(SiteModel *model, EditorController *controller, QWidget *parent = nullptr);

    // Lower-cased extensions edited as Markdown.
    static bool isMarkdownExtension(const QString &extension);
    // The lower-cased extension of a site path ("" without one).
    static QString extensionOf(const QString &path);

    MarkdownEditor *editor() const { return m_editor; }
    SVGDuvadid *svgPreview() const { return m_svg; }
    QWidget *header() const { return m_header; }
    QWidget *binaryPreview() const { return m_binary; }
    bool showsBinaryPreview() const;
    FormatButton *formatButton() const { return m_formatButton; }
    QLabel *ignoredLabel() const { return m_ignored; }
    QLabel *pageNoteLabel() const { return m_pageNote; }

    // Makes the editor's text view the one the window's commands act on.
    void claimController();

private:
    void refresh();
    void refreshBinaryPreview(const QString &path, const QString &absolute);
    void refreshHeader(const QString &path, bool markdown);
    QString fileLocation(const QString &path) const;

    SiteModel *m_model;
    EditorController *m_controller;
    QStackedLayout *m_stack;
    QWidget *m_textPage;
    QWidget *m_header;
    QLabel *m_path;
    QLabel *m_pageNote;
    QLabel *m_ignored;
    FormatButton *m_formatButton;
    QSplitter *m_split;
    MarkdownEditor *m_editor;
    SVGDuvadid *m_svg;
    QWidget *m_binary;
    MediaThumbnail *m_thumbnail;
    QLabel *m_fileName;
    QString m_shownFile;
    bool m_svgShown = false;
};

} // namespace Ravelsund
