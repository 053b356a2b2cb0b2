/*
 * Keeps one document for the manager's whole life and at most one main frame. The frame is created
 * on the first open and destroyed when that first open fails or when the manager goes.
 * OpenDocumentFile handles both new and existing lessons: it checks for the same path, asks to
 * save changes, creates the frame if needed, loads or resets the document, and only then gives the
 * frame its initial update.
 */
#include "app/docmanager.h"

#include "frame/mainframe.h"
#include "lesson/html5doc.h"
#include "resources/texts.h"

#include <QDir>
#include <QFileInfo>

CDocManager::CDocManager(QObject *parent) : QObject(parent), m_pOnlyDoc(new CHTML5Doc(this)) {}

CDocManager::~CDocManager()
{
    destroyFrame();
}

void CDocManager::destroyFrame()
{
    // The main-window pointer is cleared before the delete, so it never points at a deleted frame.
    if (AfxGetMainWnd() == m_pFrame)
        AfxSetMainWnd(nullptr);
    delete m_pFrame;
    m_pFrame = nullptr;
}

CHTML5Doc *CDocManager::OpenDocumentFile(const QString &path, bool makeVisible, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    CHTML5Doc *doc = m_pOnlyDoc;
    const QString fullPath =
        path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());

    // If the same file is already open, the frame is only brought forward, with no save prompt and
    // no reload.
    if (!fullPath.isEmpty() && m_pFrame && doc->GetPathName() == fullPath) {
        m_pFrame->ActivateFrame();
        return doc;
    }
    if (m_pFrame && !doc->SaveModified()) {
        // A refused save prompt counts as cancelled, not failed, so callers can tell the two
        // apart.
        if (cancelled)
            *cancelled = true;
        return nullptr;
    }

    bool created = false;
    if (!m_pFrame) {
        m_pFrame = new CMainFrame;
        m_pFrame->SetDocument(doc);
        created = true;
    }

    if (fullPath.isEmpty()) {
        doc->SetTitle(qs(Str::Untitled));
        if (!doc->OnNewDocument()) {
            if (created)
                destroyFrame();
            return nullptr;
        }
    } else {
        const bool wasModified = doc->IsModified();
        // Clearing the flag first lets the failure branch tell whether the read changed anything.
        doc->SetModifiedFlag(false);
        if (!doc->OnOpenDocument(fullPath)) {
            if (created) {
                destroyFrame();
            } else if (!doc->IsModified()) {
                // Nothing was read: the document is as it was.
                doc->SetModifiedFlag(wasModified);
            } else {
                // A partial read spoilt the lesson: start over with an empty one.
                doc->SetTitle(qs(Str::Untitled));
                doc->OnNewDocument();
            }
            return nullptr;
        }
        doc->SetPathName(fullPath, true);
    }

    if (created && !AfxGetMainWnd())
        AfxSetMainWnd(m_pFrame);
    m_pFrame->InitialUpdateFrame(makeVisible);
    return doc;
}
