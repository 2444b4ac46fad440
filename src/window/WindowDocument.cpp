#include "window/WindowDocument.h"

namespace Window {

namespace {

std::unique_ptr<WindowDocument>& installed()
{
    static std::unique_ptr<WindowDocument> document = std::make_unique<WindowDocument>();
    return document;
}

} // namespace

std::unique_ptr<WindowDocument> WindowDocument::install(std::unique_ptr<WindowDocument> document)
{
    std::unique_ptr<WindowDocument> previous = std::move(installed());
    installed() = document ? std::move(document) : std::make_unique<WindowDocument>();
    return previous;
}

WindowDocument& WindowDocument::get()
{
    return *installed();
}

} // namespace Window
