/*
 * Declares the edit settings as plain public fields with defaults and pairs each with a private
 * config item that gives its key in the "Edit" section and points at the field. Code reads the
 * fields directly. The binding made in the constructor ties the section to the main store, and
 * without a setting service the fields keep the defaults shown here.
 */
#pragma once

#include "system/Config.h"

#include <memory>
#include <string>

namespace Edit {

// The "Edit" section of the main settings, bound to the setting service's store when that exists.
// UI thread; the render workers read the anchor switches.
class EditSettings {
public:
    EditSettings();
    ~EditSettings();
    // Copying is deleted because each config item holds the address of a field of this object; a
    // copy's items would still point at the original's fields.
    EditSettings(const EditSettings&) = delete;
    EditSettings& operator=(const EditSettings&) = delete;

    // Each field is the target of the item named after it with a trailing underscore; the values
    // here remain when no store is bound.
    int editResume = 0;
    int autoBackup = 1;
    int autoBackupInterval = 5;
    int autoBackupFileMax = 10;
    int historyFileMax = 10;
    int layerObjectMoveSnap = 1;
    // Read as a switch (nonzero is on) by getAnchorOptions, together with
    // clickAnchorObjectSelectGroup, singleClickFocusAnchorObject and mouseHoverHideOtherAnchor.
    int anchorObjectMoveSnap = 1;
    int singleClickFocusLayerObject = 1;
    int singleClickFocusAnchorObject = 0;
    int clickLayerObjectSelectGroup = 1;
    int clickAnchorObjectSelectGroup = 1;
    int displayObjectMovePoint = 1;
    int displayObjectCenterAnchor = 0;
    int mouseHoverHideOtherAnchor = 0;
    int addSectionSplitByCursorFrame = 0;
    int fixedMovieTimeRange = 0;
    int moveFrameSelectRangeMode = 1;
    int moveFrameFollowFocusObject = 0;
    std::wstring customMoveFrameA = L"5f";
    std::wstring customMoveFrameB = L"1";
    std::wstring customMoveFrameC = L"30";
    std::wstring customMoveFrameD = L"60";
    std::wstring outputCompleteSoundFile;
    int altLeftClickToRightClick = 0;

private:
    // Declared before every item because each item's initialiser takes it; moved below them, it
    // would be handed over before it is constructed.
    System::Config::Section section_{"Edit"};
    // The field whose address is passed is declared above, so it is already initialised when the
    // item is built.
    System::Config::Int editResume_{section_, "EditResume", &editResume};
    System::Config::Int autoBackup_{section_, "AutoBackup", &autoBackup};
    System::Config::Int autoBackupInterval_{section_, "AutoBackupInterval", &autoBackupInterval};
    System::Config::Int autoBackupFileMax_{section_, "AutoBackupFileMax", &autoBackupFileMax};
    System::Config::Int historyFileMax_{section_, "HistoryFileMax", &historyFileMax};
    System::Config::Int layerObjectMoveSnap_{section_, "LayerObjectMoveSnap", &layerObjectMoveSnap};
    System::Config::Int anchorObjectMoveSnap_{section_, "AnchorObjectMoveSnap", &anchorObjectMoveSnap};
    System::Config::Int singleClickFocusLayerObject_{section_, "SingleClickFocusLayerObject",
                                                     &singleClickFocusLayerObject};
    System::Config::Int singleClickFocusAnchorObject_{section_, "SingleClickFocusAnchorObject",
                                                      &singleClickFocusAnchorObject};
    System::Config::Int clickLayerObjectSelectGroup_{section_, "ClickLayerObjectSelectGroup",
                                                     &clickLayerObjectSelectGroup};
    System::Config::Int clickAnchorObjectSelectGroup_{section_, "ClickAnchorObjectSelectGroup",
                                                      &clickAnchorObjectSelectGroup};
    System::Config::Int displayObjectMovePoint_{section_, "DisplayObjectMovePoint", &displayObjectMovePoint};
    System::Config::Int displayObjectCenterAnchor_{section_, "DisplayObjectCenterAnchor", &displayObjectCenterAnchor};
    System::Config::Int mouseHoverHideOtherAnchor_{section_, "MouseHoverHideOtherAnchor", &mouseHoverHideOtherAnchor};
    System::Config::Int addSectionSplitByCursorFrame_{section_, "AddSectionSplitByCursorFrame",
                                                      &addSectionSplitByCursorFrame};
    System::Config::Int fixedMovieTimeRange_{section_, "FixedMovieTimeRange", &fixedMovieTimeRange};
    System::Config::Int moveFrameSelectRangeMode_{section_, "MoveFrameSelectRangeMode", &moveFrameSelectRangeMode};
    System::Config::Int moveFrameFollowFocusObject_{section_, "MoveFrameFollowFocusObject",
                                                    &moveFrameFollowFocusObject};
    System::Config::String customMoveFrameA_{section_, "CustomMoveFrameA", &customMoveFrameA};
    System::Config::String customMoveFrameB_{section_, "CustomMoveFrameB", &customMoveFrameB};
    System::Config::String customMoveFrameC_{section_, "CustomMoveFrameC", &customMoveFrameC};
    System::Config::String customMoveFrameD_{section_, "CustomMoveFrameD", &customMoveFrameD};
    System::Config::String outputCompleteSoundFile_{section_, "OutputCompleteSoundFile", &outputCompleteSoundFile};
    System::Config::Int altLeftClickToRightClick_{section_, "AltLeftClickToRightClick", &altLeftClickToRightClick};
    // Last member, made only in the constructor body after every item has been built with
    // section_; null without a setting service.
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Edit
