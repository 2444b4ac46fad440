/*
 * Keeps the one set of document hooks that start-up installs and the framework reads.
 */
#include "window/DocumentHooks.h"

namespace Window {

namespace {

DocumentHooks installed;

} // namespace

void setDocumentHooks(DocumentHooks hooks)
{
    installed = std::move(hooks);
}

const DocumentHooks& getDocumentHooks()
{
    return installed;
}

} // namespace Window
