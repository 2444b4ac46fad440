/*
 * Checks the order, names, paths and kinds in the figure and transition lists built from a path
 * list and extra file names. Built-in entries come first. Each file then adds one entry named by
 * its file stem, with a null path and the full file name kept in its file field.
 */
#include "resource/FigureList.h"
#include "resource/PathList.h"

#include <gtest/gtest.h>

using Resource::Figure;
using Resource::PathList;
using Resource::Transition;

TEST(FigureListTest, BuiltinShapesComeFirstThenTheFiles)
{
    const PathList paths;
    // The second file's upper-case extension is still cut from its name.
    const Resource::FigureList figures(paths, {L"C:\\fig\\arrow.svg", L"C:\\fig\\星.SVG"});
    const struct {
        const wchar_t* name;
        const Resource::PathData* path;
        int kind;
    } expected[] = {
        {L"背景", &paths[PathList::Square], Figure::KindBackground},
        {L"円", &paths[PathList::Circle], Figure::KindCircle},
        {L"四角形", &paths[PathList::Square], Figure::KindRectangle},
        {L"三角形", &paths[PathList::Triangle], Figure::KindPath},
        {L"五角形", &paths[PathList::Pentagon], Figure::KindPath},
        {L"六角形", &paths[PathList::Hexagon], Figure::KindPath},
        {L"星型", &paths[PathList::Star], Figure::KindPath},
        {L"ハート", &paths[PathList::Heart], Figure::KindPath},
        {L"arrow", nullptr, Figure::KindPath},
        {L"星", nullptr, Figure::KindPath},
    };
    ASSERT_EQ(figures.size(), std::size(expected));
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        const Figure* figure = figures.find(i);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->name, expected[i].name);
        EXPECT_EQ(figure->path, expected[i].path);
        EXPECT_EQ(figure->kind, expected[i].kind);
        // getChoices lists the same names in the same order as find.
        EXPECT_EQ(figures.getChoices().at(i), expected[i].name);
    }
    EXPECT_EQ(figures.find(8)->file, L"C:\\fig\\arrow.svg");
    // find returns null below 0 and at or past the list's size.
    EXPECT_EQ(figures.find(-1), nullptr);
    EXPECT_EQ(figures.find(10), nullptr);
}

TEST(FigureListTest, TransitionsNameImagesByTheirFileStem)
{
    const PathList paths;
    // a.b.png is named a.b, so only the last extension is dropped; plain has none to drop.
    const Resource::TransitionList transitions(paths, {L"C:\\tr\\a.b.png", L"C:\\tr\\plain"});
    ASSERT_EQ(transitions.size(), 9u);
    const struct {
        int index;
        const wchar_t* name;
        float scale;
        int kind;
    } expected[] = {
        {0, L"ワイプ(円)", 1.41421354f, Transition::KindGrow},
        {1, L"ワイプ(四角)", 2.0f, Transition::KindGrow},
        {2, L"ワイプ(時計)", 1.0f, Transition::KindClock},
        {3, L"ワイプ(横)", 1.0f, Transition::KindHorizontal},
        {4, L"ワイプ(縦)", 1.0f, Transition::KindVertical},
        {5, L"ワイプ(星型)", 3.0f, Transition::KindGrow},
        {6, L"ワイプ(ハート)", 2.2f, Transition::KindGrow},
        {7, L"a.b", 1.0f, Transition::KindGrow},
        {8, L"plain", 1.0f, Transition::KindGrow},
    };
    for (const auto& e : expected) {
        const Transition* transition = transitions.find(e.index);
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->name, e.name);
        // The file transitions take scale 1 and kind KindGrow.
        EXPECT_EQ(transition->scale, e.scale);
        EXPECT_EQ(transition->kind, e.kind);
        // Built-in transitions, indices 0 to 6, carry a path; the file ones carry none.
        EXPECT_EQ(transition->path == nullptr, e.index >= 7);
    }
    // Transition 1 uses the Diamond path.
    EXPECT_EQ(transitions.find(1)->path, &paths[PathList::Diamond]);
    EXPECT_EQ(transitions.find(7)->file, L"C:\\tr\\a.b.png");
}
