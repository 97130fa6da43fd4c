// The drop-down list (a closed field plus a list that opens over every other window) and the
// list box, sharing one item store.
#include <algorithm>

#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

constexpr int kFieldPadding = 6;
constexpr int kArrowWidth = 16;
constexpr int kTextInset = 4;  // between the field's left edge and its text
constexpr int kRowPadding = 2;
constexpr COLORREF kHighlight = RGB(16, 64, 128);
constexpr int kRowsPerNotch = 3;

// The items and the chosen index, −1 when nothing is chosen. Removing the items must also reset
// the selection, which indexes into them.
struct ItemList {
  std::vector<std::wstring> items;
  int selection = -1;
};

// State of the field and of its opened list. The list window keeps none of its own: ComboListProc
// reaches this through its owner.
struct ComboState : ControlState {
  ItemList list;
  // The height given at creation, which covers the field and the opened list together.
  int droppedHeight = 0;
  // The opened list, null while closed. Tested with IsLiveWindow before use, as the window can be
  // destroyed by other means than CloseList.
  HWND popup = nullptr;
  int highlight = -1;  // the item the open list marks
  int topIndex = 0;
};

struct ListBoxState : ControlState {
  ItemList list;
};

int RowHeight() {
  return CellHeightOf(FaceOf(ListFont())) + kRowPadding;
}

// The closed field's parts in its client coordinates.
RECT TextRect(const RECT& client) {
  // Shares its right edge with the left edge of ArrowRect: a client 100 wide gives text 4..84 and
  // arrow 84..100.
  return {client.left + kTextInset, client.top, client.right - kArrowWidth, client.bottom};
}
RECT ArrowRect(const RECT& client) {
  return {client.right - kArrowWidth, client.top, client.right, client.bottom};
}

// `colour` moved towards black by `share` (0..1), for the arrow box's shade of the field.
COLORREF Darker(COLORREF colour, double share) {
  auto channel = [&](int shift) {
    // Adding 0.5 rounds to the nearest value: 255 with share 0.35 gives 165.75, stored as 166.
    return static_cast<uint8_t>(((colour >> shift) & 0xFF) * (1.0 - share) + 0.5);
  };
  return RGB(channel(0), channel(8), channel(16));
}

// Creates the state on first use, so messages that arrive before WM_CREATE find it too. The cast
// is unchecked: call it only with a combo box window, never with its opened list.
ComboState& ComboOf(HWND window) {
  if (window->control == nullptr) window->control = std::make_unique<ComboState>();
  return static_cast<ComboState&>(*window->control);
}

ListBoxState& ListBoxOf(HWND window) {
  if (window->control == nullptr) window->control = std::make_unique<ListBoxState>();
  return static_cast<ListBoxState&>(*window->control);
}

// The item messages both controls answer; false when `message` is not one of them.
bool HandleItemMessage(ItemList& list, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* answer) {
  // Taken before any change, so adding a string answers the new item's index: with two items
  // present, the third gets 2.
  const int count = static_cast<int>(list.items.size());
  // Goes through the signed type so that a wParam of −1, the request to clear the selection,
  // arrives as −1 and not as a huge index.
  const int index = static_cast<int>(static_cast<intptr_t>(wParam));
  switch (message) {
    case CB_ADDSTRING:
    case LB_ADDSTRING: {
      const auto* text = reinterpret_cast<const wchar_t*>(lParam);
      list.items.emplace_back(text != nullptr ? text : L"");
      *answer = count;
      return true;
    }
    case CB_GETCOUNT:
    case LB_GETCOUNT:
      *answer = count;
      return true;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
      *answer = list.selection;
      return true;
    case CB_SETCURSEL:
    case LB_SETCURSEL:
      // An index out of range clears the selection instead of keeping the old one. Clearing with
      // −1 also answers CB_ERR, so that answer alone does not tell a failure.
      if (index < -1 || index >= count) {
        list.selection = -1;
        *answer = CB_ERR;
      } else {
        list.selection = index;
        *answer = index < 0 ? CB_ERR : index;
      }
      return true;
    case CB_GETLBTEXT:
    case LB_GETTEXT: {
      if (index < 0 || index >= count) {
        *answer = CB_ERR;
        return true;
      }
      const std::wstring& item = list.items[static_cast<size_t>(index)];
      // The caller's buffer must hold the text and its terminator, as no size is passed: 5
      // characters need room for 6. A null buffer just gets the length.
      if (auto* buffer = reinterpret_cast<wchar_t*>(lParam); buffer != nullptr) {
        std::copy(item.begin(), item.end(), buffer);
        buffer[item.size()] = 0;
      }
      *answer = static_cast<LRESULT>(item.size());
      return true;
    }
    case CB_GETLBTEXTLEN:
      *answer = index < 0 || index >= count
                    ? CB_ERR
                    : static_cast<LRESULT>(list.items[static_cast<size_t>(index)].size());
      return true;
    case CB_RESETCONTENT:
      list.items.clear();
      list.selection = -1;
      *answer = 0;
      return true;
    default:
      return false;
  }
}

// Sends, rather than posts, so the parent has handled the code before this returns and may call
// back into the combo box or destroy it. The liveness test covers a window lost in an earlier
// notification of the same sequence.
void Notify(HWND combo, WORD code) {
  if (!IsLiveWindow(combo)) return;
  SendMessage(GetParent(combo), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(combo->id), code),
              reinterpret_cast<LPARAM>(combo));
}

int VisibleRows(HWND popup) {
  RECT client;
  GetClientRect(popup, &client);
  // The 2 is the border, one pixel above and one below the rows. At least 1 is returned, so a very
  // low list still scrolls sensibly.
  return std::max(1, (client.bottom - 2) / RowHeight());
}

// Scrolls by the least amount that shows the highlighted row. With 5 rows and topIndex 0,
// highlight 7 gives 7 - 5 + 1 = 3, so items 3 to 7 show; moving up to 2 then gives topIndex 2.
void KeepHighlightVisible(HWND combo) {
  ComboState& state = ComboOf(combo);
  if (!IsLiveWindow(state.popup)) return;
  const int rows = VisibleRows(state.popup);
  if (state.highlight < state.topIndex) state.topIndex = state.highlight;
  if (state.highlight >= state.topIndex + rows) state.topIndex = state.highlight - rows + 1;
  state.topIndex = std::max(0, state.topIndex);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, state.topIndex, 0};
  SetScrollInfo(state.popup, SB_VERT, &info, true);
  InvalidateRect(state.popup, nullptr, true);
}

// Scrolls the open list so that item `top` is its first row, within the scroll bar's range.
void ScrollListTo(HWND combo, int top) {
  ComboState& state = ComboOf(combo);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, top, 0};
  // Stores the position SetScrollInfo answers, not the one asked for, so callers may pass a `top`
  // beyond either end. The highlight stays where it is and may scroll out of sight until
  // KeepHighlightVisible runs.
  state.topIndex = SetScrollInfo(state.popup, SB_VERT, &info, true);
  InvalidateRect(state.popup, nullptr, false);
}

// Rows the opened list shows at once: as many whole rows as the dropped height leaves room
// for below the field (at least one), never more than there are items.
int ShownRows(HWND combo) {
  const ComboState& state = ComboOf(combo);
  const RECT field = ScreenRectOf(combo);
  const int room = state.droppedHeight - (field.bottom - field.top) - 2;
  const int count = static_cast<int>(state.list.items.size());
  // With a dropped height of 200, a field of 22 and rows of 18, the room is 176 and fits 9 rows; 5
  // items show 5. The inner max keeps the upper bound at 1 for an empty list, since clamp needs
  // its bounds in order.
  return std::clamp(room / RowHeight(), 1, std::max(1, count));
}

// Where the opened list lies, in screen coordinates: under the field, as wide, whole rows tall.
RECT DroppedRect(HWND combo) {
  const RECT field = ScreenRectOf(combo);
  // The 2 leaves room for the border that VisibleRows takes off again: 5 rows of 18 make 92
  // pixels, and (92 - 2) / 18 is 5.
  return {field.left, field.bottom, field.right, field.bottom + ShownRows(combo) * RowHeight() + 2};
}

void OpenList(HWND combo) {
  ComboState& state = ComboOf(combo);
  // Opening an open list does nothing, so the parent gets no second CBN_DROPDOWN.
  if (IsLiveWindow(state.popup)) return;
  // Sent before the items are counted, so a parent that fills the list in answer to it gets a
  // window of the right size.
  Notify(combo, CBN_DROPDOWN);
  const int count = static_cast<int>(state.list.items.size());
  const bool scrolls = count > ShownRows(combo);
  const RECT dropped = DroppedRect(combo);
  state.highlight = std::max(0, state.list.selection);
  state.topIndex = 0;
  state.popup =
      CreateWindowEx(WS_EX_TOPMOST, kComboListClass, L"", WS_POPUP | (scrolls ? WS_VSCROLL : 0),
                     dropped.left, dropped.top, dropped.right - dropped.left,
                     dropped.bottom - dropped.top, combo, 0, combo->instance, nullptr);
  if (state.popup == nullptr) return;
  if (scrolls) {
    // The range ends at the last item's index and the page is the number of visible rows, so the
    // last position shows a full page: 20 items with 9 rows stop at 19 - 9 + 1 = 11.
    SCROLLINFO info{sizeof(SCROLLINFO),
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    0,
                    count - 1,
                    static_cast<UINT>(VisibleRows(state.popup)),
                    0,
                    0};
    SetScrollInfo(state.popup, SB_VERT, &info, true);
  }
  // Runs after the range is set, since it sets the position, and before the window shows, so the
  // first paint already has the selected item in view.
  KeepHighlightVisible(combo);
  // Shown without activation: the field must keep the focus, because its WM_KILLFOCUS cancels the
  // list.
  ShowWindow(state.popup, SW_SHOWNA);
  // With the capture, presses outside the list reach ComboListProc too, which closes the list on
  // them.
  SetCapture(state.popup);
}

// Closes without choosing; Confirm adds the selection codes. Does nothing when no list is open.
void CloseList(HWND combo) {
  ComboState& state = ComboOf(combo);
  if (!IsLiveWindow(state.popup)) return;
  HWND popup = state.popup;
  // Cleared before the window is destroyed, so messages sent meanwhile, such as a loss of focus,
  // see a closed list and do not close it again.
  state.popup = nullptr;
  // Another window may have taken the capture since; it is released only when the list still holds
  // it.
  if (GetCapture() == popup) ReleaseCapture();
  DestroyWindow(popup);
  InvalidateRect(combo, nullptr, true);
  Notify(combo, CBN_CLOSEUP);
}

// The user chose `index` (or cancelled with −1): close, update, notify.
void Confirm(HWND combo, int index) {
  ComboState& state = ComboOf(combo);
  // Closing comes first, so the parent sees CBN_CLOSEUP before the outcome. From selection 2,
  // choosing 4 sends CBN_CLOSEUP, CBN_SELCHANGE, CBN_SELENDOK; choosing 2 again leaves out
  // CBN_SELCHANGE. With the list already closed, as for the arrow keys, there is no CBN_CLOSEUP.
  CloseList(combo);
  if (index < 0) {
    Notify(combo, CBN_SELENDCANCEL);
    return;
  }
  const bool changed = index != state.list.selection;
  // Stored before the notifications, so a parent that asks for CB_GETCURSEL while handling them
  // gets the new choice.
  state.list.selection = index;
  InvalidateRect(combo, nullptr, true);
  if (changed) Notify(combo, CBN_SELCHANGE);
  Notify(combo, CBN_SELENDOK);
}

void PaintField(HWND combo) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(combo, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(combo, &client);
  SetBkMode(dc, OPAQUE);
  // The owner may set colours on the device context here, so this comes before the text is drawn
  // and before the arrow reads `textColour`.
  HBRUSH background = ControlBackground(combo, dc, WM_CTLCOLOREDIT);
  FillRect(dc, &client, background);
  HGDIOBJ oldFont = SelectObject(dc, ListFont());
  const ComboState& state = ComboOf(combo);
  if (state.list.selection >= 0) {
    RECT text = TextRect(client);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, state.list.items[static_cast<size_t>(state.list.selection)].c_str(), -1, &text,
              DT_SINGLELINE | DT_VCENTER);
  }
  SelectObject(dc, oldFont);
  // The arrow box in the owner's colours: a darker shade of the field, the arrow in its text
  // colour, so that the list matches whatever the owner paints it in.
  const RECT arrowBox = ArrowRect(client);
  HBRUSH shade = CreateSolidBrush(Darker(background->colour, 0.35));
  FillRect(dc, &arrowBox, shade);
  DeleteObject(shade);
  const int cx = arrowBox.left + kArrowWidth / 2;
  // The arrow is 4 pixels high, so its top lies 2 above the middle: a field 22 high gives rows 9
  // to 12.
  const int cy = (client.top + client.bottom) / 2 - 2;
  HBRUSH arrow = CreateSolidBrush(dc->textColour);
  for (int row = 0; row < 4; ++row) {
    // Each row loses a pixel on both sides, giving widths 7, 5, 3 and 1: a triangle pointing down.
    RECT line{cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1};
    FillRect(dc, &line, arrow);
  }
  DeleteObject(arrow);
  // Rectangle also fills with the selected brush; the null brush leaves just the outline, over
  // what is already painted.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  SelectObject(dc, oldBrush);
  EndPaint(combo, &paint);
}

// Paints both the opened list and the list box; `highlight` is the hovered item in the one and the
// selection in the other, and −1 marks nothing.
void PaintRows(HWND window, const ItemList& list, int topIndex, int highlight) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldFont = SelectObject(dc, ListFont());
  SetBkMode(dc, TRANSPARENT);
  const int row = RowHeight();
  HBRUSH mark = CreateSolidBrush(kHighlight);
  // Rows start at 1, below the border, and go on while their top is inside the client, so a last
  // row that fits only in part is still drawn. RowAt must use the same layout.
  for (int i = topIndex, y = 1; i < static_cast<int>(list.items.size()) && y < client.bottom;
       ++i, y += row) {
    RECT line{1, y, client.right - 1, y + row};
    const bool marked = i == highlight;
    if (marked) FillRect(dc, &line, mark);
    SetTextColor(dc, marked ? RGB(255, 255, 255) : RGB(0, 0, 0));
    line.left += 4;
    DrawTextW(dc, list.items[static_cast<size_t>(i)].c_str(), -1, &line,
              DT_SINGLELINE | DT_VCENTER);
  }
  DeleteObject(mark);
  SelectObject(dc, oldFont);
  // The border comes last, so a row cut off at the bottom cannot cover it.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  SelectObject(dc, oldBrush);
  EndPaint(window, &paint);
}

// The item at client height `y`, or −1 above the first row or below the last item. With rows of 18
// and topIndex 3, y 18 is item 3 and y 19 is item 4.
int RowAt(int y, int topIndex, int count) {
  // Needed because division rounds towards zero: without it a `y` just above the list would count
  // as its first row.
  if (y < 1) return -1;
  const int index = topIndex + (y - 1) / RowHeight();
  return index < count ? index : -1;
}

}  // namespace

// The caller must set `cbSize` beforehand; ComboBoxProc answers 0 for any other size and for a
// null `info`, which becomes false here.
bool GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
  return IsLiveWindow(combo) &&
         SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
}

bool IsComboBox(const Window* window) {
  return window->windowClass != nullptr && window->windowClass->proc == ComboBoxProc;
}

int ComboFieldHeight() {
  return CellHeightOf(FaceOf(ListFont())) + kFieldPadding;
}

void CloseOpenDropDowns() {
  for (Window* window : TopLevelWindows()) {
    // An opened list is known by its procedure, and its owner is the combo box that has to be told
    // of the cancel.
    if (window->windowClass != nullptr && window->windowClass->proc == ComboListProc &&
        IsLiveWindow(window->owner)) {
      Confirm(window->owner, -1);
      // Leaving at once also avoids walking on through the windows after Confirm has destroyed
      // one.
      return;  // only one list is ever open
    }
  }
}

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState& state = ComboOf(window);
  LRESULT answer = 0;
  if (HandleItemMessage(state.list, message, wParam, lParam, &answer)) {
    // Only the field is repainted; a selection set by message sends no CBN_SELCHANGE, unlike one
    // made by the user through Confirm.
    if (message == CB_SETCURSEL || message == CB_RESETCONTENT)
      InvalidateRect(window, nullptr, true);
    return answer;
  }
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      // Kept for ShownRows, which takes the field's own height off it.
      state.droppedHeight = create->cy;
      // WS_VSCROLL belongs to the opened list, which scrolls when its items need it; the closed
      // field never shows a bar of its own.
      SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) & ~WS_VSCROLL);
      // The window is the field; the given height is the opened list's.
      SetWindowPos(window, nullptr, 0, 0, create->cx, create->cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_PAINT:
      PaintField(window);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      OpenList(window);
      return 0;
    case WM_KEYDOWN: {
      const int count = static_cast<int>(state.list.items.size());
      const bool open = IsLiveWindow(state.popup);
      switch (wParam) {
        case VK_UP:
        case VK_DOWN: {
          const int step = wParam == VK_UP ? -1 : 1;
          if (open) {
            // With the list open the arrows move just the highlight; the selection waits for
            // Confirm.
            state.highlight = std::clamp(state.highlight + step, 0, std::max(0, count - 1));
            KeepHighlightVisible(window);
          } else if (count > 0) {
            // With the list closed a step is a choice at once. From −1 either arrow picks item 0;
            // at an end the clamp gives the same index, so nothing is sent.
            const int next = std::clamp(state.list.selection + step, 0, count - 1);
            if (next != state.list.selection) Confirm(window, next);
          }
          return 0;
        }
        case VK_RETURN:
          if (open)
            Confirm(window, state.highlight);
          else
            OpenList(window);
          return 0;
        case VK_ESCAPE:
          if (open) Confirm(window, -1);
          return 0;
        default:
          return 0;
      }
    }
    case CB_SHOWDROPDOWN:
      if (wParam != 0)
        OpenList(window);
      else if (IsLiveWindow(state.popup))
        Confirm(window, -1);
      return 1;
    case CB_GETDROPPEDSTATE:
      return IsLiveWindow(state.popup) ? 1 : 0;
    // Answered for a closed list as well: the place it would take if opened now, with its present
    // items.
    case CB_GETDROPPEDCONTROLRECT:
      if (auto* rect = reinterpret_cast<RECT*>(lParam); rect != nullptr)
        *rect = DroppedRect(window);
      return 1;
    case CB_GETITEMHEIGHT:
      // A wParam of −1 asks for the closed field's height, any other value for a list row's.
      return static_cast<intptr_t>(wParam) == -1 ? ComboFieldHeight() : RowHeight();
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
      if (info == nullptr || info->cbSize != sizeof(COMBOBOXINFO)) return 0;
      RECT client;
      GetClientRect(window, &client);
      *info = {sizeof(COMBOBOXINFO),
               TextRect(client),
               ArrowRect(client),
               0,
               window,
               nullptr,
               IsLiveWindow(state.popup) ? state.popup : nullptr};
      return 1;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(ListFont());
    case WM_MOUSEWHEEL:
      // The open list scrolls as desktop lists do; the closed field ignores the wheel, since a
      // choice made by it would be confirmed at once.
      if (IsLiveWindow(state.popup)) {
        const int delta = static_cast<int16_t>(HIWORD(wParam));
        // Multiplied before dividing, so part of a notch still counts: half a notch gives 3 / 2 =
        // 1 row. A positive delta scrolls towards the first item.
        ScrollListTo(window, state.topIndex - delta * kRowsPerNotch / kWheelDelta);
      }
      return 0;
    case WM_KILLFOCUS:
      if (IsLiveWindow(state.popup)) Confirm(window, -1);
      return 0;
    case WM_DESTROY:
      // CloseList rather than Confirm: the list must go with its combo box, but no cancel is
      // reported.
      if (IsLiveWindow(state.popup)) CloseList(window);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

LRESULT ComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = window->owner;
  // Messages can arrive while the owner is missing or already destroyed; without it there is no
  // state to use.
  if (!IsLiveWindow(combo)) return DefWindowProc(window, message, wParam, lParam);
  ComboState& state = ComboOf(combo);
  const int count = static_cast<int>(state.list.items.size());
  switch (message) {
    case WM_PAINT:
      PaintRows(window, state.list, state.topIndex, state.highlight);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      RECT client;
      GetClientRect(window, &client);
      // The coordinates are signed: under the capture, points left of or above the list come in
      // negative and must fail the test below.
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!PtInRect(&client, at)) {
        if (message == WM_LBUTTONDOWN) Confirm(combo, -1);  // a tap outside closes
        return 0;
      }
      // Repaints only when the row changes, as mouse moves come often. Over no item the old
      // highlight stays.
      if (const int row = RowAt(at.y, state.topIndex, count); row >= 0 && row != state.highlight) {
        state.highlight = row;
        InvalidateRect(window, nullptr, false);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      RECT client;
      GetClientRect(window, &client);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The choice is made on release, so one can press, drag to an item and let go. A release
      // outside is ignored: that of the click which opened the list falls on the field and must
      // not close it.
      if (PtInRect(&client, at)) {
        if (const int row = RowAt(at.y, state.topIndex, count); row >= 0) Confirm(combo, row);
      }
      return 0;
    }
    case WM_VSCROLL: {
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(window, SB_VERT, &info);
      int top = state.topIndex;
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          --top;
          break;
        case SB_LINEDOWN:
          ++top;
          break;
        case SB_PAGEUP:
          // The cast keeps the sum signed, so paging up near the start gives a negative `top`,
          // which ScrollListTo brings back into range.
          top -= static_cast<int>(info.nPage);
          break;
        case SB_PAGEDOWN:
          top += static_cast<int>(info.nPage);
          break;
        case SB_THUMBTRACK:
          top = info.nTrackPos;
          break;
        default:
          // Other codes, such as the end of a scroll, change nothing: the list has already
          // followed the thumb.
          return 0;
      }
      ScrollListTo(combo, top);
      return 0;
    }
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ListBoxState& state = ListBoxOf(window);
  LRESULT answer = 0;
  if (HandleItemMessage(state.list, message, wParam, lParam, &answer)) {
    if (message == LB_SETCURSEL || message == LB_ADDSTRING) InvalidateRect(window, nullptr, true);
    return answer;
  }
  switch (message) {
    case WM_PAINT:
      // The list box does not scroll, so painting and hit testing both use 0 as the first row.
      PaintRows(window, state.list, 0, state.list.selection);
      return 0;
    case WM_LBUTTONDOWN: {
      const int row = RowAt(GET_Y_LPARAM(lParam), 0, static_cast<int>(state.list.items.size()));
      // A press below the last item gives −1 and keeps the selection.
      if (row >= 0 && row != state.list.selection) {
        state.list.selection = row;
        InvalidateRect(window, nullptr, false);
      }
      return 0;
    }
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace pulsewell::platform
