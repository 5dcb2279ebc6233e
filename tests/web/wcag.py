"""WCAG 2.2 at levels A and AA, as the page's tests hold it: the criteria,
the reasons a criterion does not apply to the page (in every view, or in
one), and the axe-core rules that test a criterion in a view. Which test
holds which criterion is said by the tests themselves, each marked
@pytest.mark.wcag(criterion, ..., view=...); conftest.py puts the map
together at collection and fails it when a criterion is held in some view
by neither a test nor a reason.
"""

# The views of the page a person can use; every criterion must be held or
# not apply in each.
VIEWS = ("console", "form")

# The success criteria at levels A and AA of the W3C Recommendation "Web
# Content Accessibility Guidelines (WCAG) 2.2" (5 October 2023): 31 at
# level A (4.1.1 Parsing removed as obsolete) and 24 at level AA.
CRITERIA = {
    "1.1.1": ("Non-text Content", "A"),
    "1.2.1": ("Audio-only and Video-only (Prerecorded)", "A"),
    "1.2.2": ("Captions (Prerecorded)", "A"),
    "1.2.3": ("Audio Description or Media Alternative (Prerecorded)", "A"),
    "1.2.4": ("Captions (Live)", "AA"),
    "1.2.5": ("Audio Description (Prerecorded)", "AA"),
    "1.3.1": ("Info and Relationships", "A"),
    "1.3.2": ("Meaningful Sequence", "A"),
    "1.3.3": ("Sensory Characteristics", "A"),
    "1.3.4": ("Orientation", "AA"),
    "1.3.5": ("Identify Input Purpose", "AA"),
    "1.4.1": ("Use of Color", "A"),
    "1.4.2": ("Audio Control", "A"),
    "1.4.3": ("Contrast (Minimum)", "AA"),
    "1.4.4": ("Resize Text", "AA"),
    "1.4.5": ("Images of Text", "AA"),
    "1.4.10": ("Reflow", "AA"),
    "1.4.11": ("Non-text Contrast", "AA"),
    "1.4.12": ("Text Spacing", "AA"),
    "1.4.13": ("Content on Hover or Focus", "AA"),
    "2.1.1": ("Keyboard", "A"),
    "2.1.2": ("No Keyboard Trap", "A"),
    "2.1.4": ("Character Key Shortcuts", "A"),
    "2.2.1": ("Timing Adjustable", "A"),
    "2.2.2": ("Pause, Stop, Hide", "A"),
    "2.3.1": ("Three Flashes or Below Threshold", "A"),
    "2.4.1": ("Bypass Blocks", "A"),
    "2.4.2": ("Page Titled", "A"),
    "2.4.3": ("Focus Order", "A"),
    "2.4.4": ("Link Purpose (In Context)", "A"),
    "2.4.5": ("Multiple Ways", "AA"),
    "2.4.6": ("Headings and Labels", "AA"),
    "2.4.7": ("Focus Visible", "AA"),
    "2.4.11": ("Focus Not Obscured (Minimum)", "AA"),
    "2.5.1": ("Pointer Gestures", "A"),
    "2.5.2": ("Pointer Cancellation", "A"),
    "2.5.3": ("Label in Name", "A"),
    "2.5.4": ("Motion Actuation", "A"),
    "2.5.7": ("Dragging Movements", "AA"),
    "2.5.8": ("Target Size (Minimum)", "AA"),
    "3.1.1": ("Language of Page", "A"),
    "3.1.2": ("Language of Parts", "AA"),
    "3.2.1": ("On Focus", "A"),
    "3.2.2": ("On Input", "A"),
    "3.2.3": ("Consistent Navigation", "AA"),
    "3.2.4": ("Consistent Identification", "AA"),
    "3.2.6": ("Consistent Help", "A"),
    "3.3.1": ("Error Identification", "A"),
    "3.3.2": ("Labels or Instructions", "A"),
    "3.3.3": ("Error Suggestion", "AA"),
    "3.3.4": ("Error Prevention (Legal, Financial, Data)", "AA"),
    "3.3.7": ("Redundant Entry", "A"),
    "3.3.8": ("Accessible Authentication (Minimum)", "AA"),
    "4.1.2": ("Name, Role, Value", "A"),
    "4.1.3": ("Status Messages", "AA"),
}
# In WCAG 2.0 and 2.1 but removed from 2.2 as obsolete: browsers and
# assistive technology no longer read markup in a way its errors would break.
REMOVED = {"4.1.1": "Parsing"}

NO_MEDIA = "no audio, video or animation on the page: its content is text and controls of text"

# Why a criterion does not apply, in every view ("*") or in one.
NOT_APPLICABLE = {
    "1.1.1": {"*": "no image, icon, chart or other non-text content: text, text fields, radio choices, "
                   "buttons and links named by their text"},
    "1.2.1": {"*": NO_MEDIA},
    "1.2.2": {"*": NO_MEDIA},
    "1.2.3": {"*": NO_MEDIA},
    "1.2.4": {"*": NO_MEDIA},
    "1.2.5": {"*": NO_MEDIA},
    "1.3.3": {"*": "no instruction refers to shape, colour, size, place or sound: the help line names keys, "
                   "a field's message says what is wrong with it"},
    "1.3.5": {"*": "no field asks about the person: the console's line and the form's fields take a market, "
                   "prices and a share count, none of the purposes WCAG lists"},
    "1.4.2": {"*": NO_MEDIA},
    "1.4.5": {"*": "no image at all: every text is text"},
    "1.4.13": {"*": "nothing appears on hover or focus: no tooltip, pop-up or title text (a field's message "
                    "comes with what is typed)"},
    "2.2.1": {"*": "no time limit: the dialogue waits for the next line for ever, the form keeps what is typed "
                   "(the pause before its answers are said limits nothing)"},
    "2.4.1": {"*": "no block repeated on other pages: one page, with only the two links of its switch before "
                   "each view's first control"},
    "2.4.5": {"*": "one page, not one of a set of pages"},
    "2.5.1": {"*": "no path or multipoint gesture: a tap or a click does everything"},
    "2.5.4": {"*": "nothing works by moving or shaking the device"},
    "2.5.7": {"*": "nothing works by dragging (selecting text is the browser's own, by keys too)"},
    "3.2.6": {"*": "one page: no help repeated across pages (each view's help line is in the page itself)"},
    "3.3.4": {"*": "nothing is committed, bought or stored: the page only calculates, the form submits nothing"},
    "3.3.8": {"*": "no log-in of any kind"},
}

# axe-core's rules that test a criterion in a view: each must pass there
# (not only find nothing to test), test_page.py's test_map_axe_rules.
AXE_RULES = {
    "1.3.1": {"console": ("aria-hidden-body", "p-as-heading", "label"), "form": ("aria-hidden-body", "label")},
    "1.3.4": {"console": ("css-orientation-lock",), "form": ("css-orientation-lock",)},
    "1.4.3": {"console": ("color-contrast",), "form": ("color-contrast",)},
    "2.4.2": {"console": ("document-title",), "form": ("document-title",)},
    "2.4.4": {"console": ("link-name",), "form": ("link-name",)},
    "2.4.6": {"console": ("label", "empty-heading", "page-has-heading-one"),
              "form": ("label", "empty-heading", "page-has-heading-one")},
    "2.5.8": {"console": ("target-size",), "form": ("target-size",)},
    "3.1.1": {"console": ("html-has-lang", "html-lang-valid"), "form": ("html-has-lang", "html-lang-valid")},
    "3.1.2": {"console": ("valid-lang",), "form": ("valid-lang",)},
    "3.3.2": {"console": ("label",), "form": ("label",)},
    "4.1.2": {"console": ("aria-allowed-attr", "aria-valid-attr-value", "button-name", "label",
                          "nested-interactive"),
              # The form has no button.
              "form": ("aria-allowed-attr", "aria-valid-attr-value", "label", "link-name", "nested-interactive")},
}


def axe_rules(view):
    """The axe-core rules the map names in `view`."""
    return sorted({rule for views in AXE_RULES.values() for rule in views.get(view, ())})


def map_problems(held):
    """How the map fails WCAG 2.2's A and AA criteria, given `held`: for each
    (criterion, view) the tests marked as holding it. Each criterion in
    each view held by a test, or by the axe-core rules that test it there,
    or not applying, with a reason; not both held and not applying; no
    criterion or view that is not WCAG 2.2's or the page's."""
    problems = []
    for number, view in sorted(held):
        if number not in CRITERIA:
            problems.append("%s is held by %s but is not an A or AA criterion of WCAG 2.2%s"
                            % (number, held[number, view][0], " (removed as obsolete)" if number in REMOVED else ""))
        if view not in VIEWS:
            problems.append("%s is held in the view %r, which the page has not" % (number, view))
    for number in set(NOT_APPLICABLE) | set(AXE_RULES):
        if number not in CRITERIA:
            problems.append("%s has a reason or axe-core rules but is not an A or AA criterion of WCAG 2.2" % number)
    for number, (name, _) in CRITERIA.items():
        reasons = NOT_APPLICABLE.get(number, {})
        for view in VIEWS:
            reason = reasons.get(view, reasons.get("*"))
            tests = held.get((number, view), [])
            rules = AXE_RULES.get(number, {}).get(view, ())
            if reason is not None and not reason.strip():
                problems.append("%s %s, %s view: an empty reason" % (number, name, view))
            if reason is not None and (tests or rules):
                problems.append("%s %s, %s view: held by %s, yet it does not apply: %s"
                                % (number, name, view, ", ".join(tests) or "axe-core", reason))
            elif reason is None and not tests and not rules:
                problems.append("%s %s, %s view: held by no test and no reason given" % (number, name, view))
    return problems
