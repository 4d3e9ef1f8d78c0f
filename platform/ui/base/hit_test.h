#ifndef UI_BASE_HIT_TEST_H_
#define UI_BASE_HIT_TEST_H_

// What a point of a window is: the answers of non-client hit tests. The
// values are the usual Windows numbers.
enum HitTestCompat {
  HTNOWHERE = 0,
  HTCLIENT = 1,
  HTCAPTION = 2,
  HTSYSMENU = 3,
  HTGROWBOX = 4,
  HTMENU = 5,
  HTHSCROLL = 6,
  HTVSCROLL = 7,
  HTMINBUTTON = 8,
  HTMAXBUTTON = 9,
  HTLEFT = 10,
  HTRIGHT = 11,
  HTTOP = 12,
  HTTOPLEFT = 13,
  HTTOPRIGHT = 14,
  HTBOTTOM = 15,
  HTBOTTOMLEFT = 16,
  HTBOTTOMRIGHT = 17,
  HTBORDER = 18,
  HTOBJECT = 19,
  HTCLOSE = 20,
  HTHELP = 21,
};

// Whether `component` is an edge or corner of the resize border.
inline bool IsResizingComponent(int component) {
  return component >= HTLEFT && component <= HTBOTTOMRIGHT;
}

#endif  // UI_BASE_HIT_TEST_H_
