/*
 * Turns recorded canvas calls into short texts, so that a test can compare a drawing with a list
 * of strings and a failure shows readable calls. DescribeOps walks a range of the record and hands
 * each call to DescribeOp, which takes the fields that the call's kind uses and joins them through
 * the small helpers.
 */
#include "plot_test_support.h"

namespace {

std::string Colour(TColour c)
{
    std::string text = std::to_string(c.Red);
    text += ' ';
    text += std::to_string(c.Green);
    text += ' ';
    text += std::to_string(c.Blue);
    return text;
}

// The name followed by the first n integers of the call.
std::string Ints(const char* name, const TCanvasOp& op, int n)
{
    std::string text = name;
    // The caller keeps n within op.Ints; the largest n used is the 8 of Arc.
    for (int i = 0; i < n; ++i) {
        text += ' ';
        text += std::to_string(op.Ints[i]);
    }
    return text;
}

std::string Named(const char* name, TColour c)
{
    std::string text = name;
    text += ' ';
    text += Colour(c);
    return text;
}

std::string Quoted(const char* name, const std::string& quoted)
{
    std::string text = name;
    text += " '";
    text += quoted;
    text += '\'';
    return text;
}

}  // namespace

std::string DescribeOp(const TCanvasOp& op)
{
    switch (op.Kind) {
    case TCanvasOpKind::SetPenColour:
        return Named("PenColour", op.Colour);
    case TCanvasOpKind::SetPenStyle:
        return op.Style == TPenStyle::Dotted ? "PenStyle dotted" : "PenStyle solid";
    case TCanvasOpKind::SetPenWidth:
        return Ints("PenWidth", op, 1);
    case TCanvasOpKind::SetBrushColour:
        return Named("BrushColour", op.Colour);
    case TCanvasOpKind::SetFontColour:
        return Named("FontColour", op.Colour);
    case TCanvasOpKind::Rectangle:
        return Ints("Rectangle", op, 4);
    case TCanvasOpKind::MoveTo:
        return Ints("MoveTo", op, 2);
    case TCanvasOpKind::LineTo:
        return Ints("LineTo", op, 2);
    case TCanvasOpKind::Arc:
        return Ints("Arc", op, 8);
    case TCanvasOpKind::TextOut:
        // The string from Ints lives until the whole expression ends, so its characters are still
        // there while Quoted copies them.
        return Quoted(Ints("TextOut", op, 2).c_str(), op.Text);
    case TCanvasOpKind::TextWidth:
        return Quoted("TextWidth", op.Text);
    case TCanvasOpKind::TextHeight:
        return Quoted("TextHeight", op.Text);
    }
    return "?";
}

std::vector<std::string> DescribeOps(const std::vector<TCanvasOp>& ops, std::size_t from, std::size_t count)
{
    std::vector<std::string> texts;
    // A count beyond the record stops at its last call, and a start beyond it gives an empty list.
    for (std::size_t i = from; i < ops.size() && i < from + count; ++i)
        texts.push_back(DescribeOp(ops[i]));
    return texts;
}
