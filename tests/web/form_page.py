"""The form view as the tests see it: one way to fill it (type_trade, as a
person at a keyboard or a phone) and one way to read its state
(probes/form_state.js); and, for the checks that count what a change
costs, one field set from inside the page (set_field). A part of every
engine's Browser."""

import json

import waiting
from keys import BACKSPACE, CONTROL, LEFT, RIGHT, TAB
from probes import probe


class FormPage:
    """The form view of the page open in the browser."""

    def form_settle(self):
        """Waits until the answers for the form as it stands are shown (or
        none are due); the form's state (probes/form_state.js)."""
        # As one JSON string: WebKitGTK's driver is slow with objects.
        return json.loads(self.wait(probe("form_state"), "the form's answers did not come"))

    def form_state(self):
        """The form as it stands, its answers perhaps still to come."""
        return json.loads(self.script(probe("form_state"), True))

    def type_trade(self, market, buy, sell, shares, by_keys=True, phone=False, by_arrow=False):
        """The one way the tests fill the form, as a person does: the market
        chosen (clicked; `by_arrow`, the choice made clicked and moved by an
        arrow key), then the buy price clicked and each field's old text
        selected (Ctrl-A), deleted and the new typed, moving on to the next
        field by Tab. With `by_keys` false, a field's text comes in one
        piece, as from a phone's keyboard (its suggestions, its paste) or an
        input method (Chromium's). On a `phone` (Chromium's touch), each
        field tapped and its keyboard's Enter ("next") between them. The
        form's state once its answers are in."""
        if phone:
            # The market is tapped every time (the choice, made or not): a
            # tap on the buy price straight after the keyboard's text went to
            # the share count leaves the field taking no text under the
            # browser's touch emulation.
            self.press("market-" + market, phone)
            self.press("buy", phone)
            self._type_on_phone((buy, sell, shares))
            return self.form_settle()
        chosen = self.form_state()["market"]
        if chosen != market:
            self.click("#market-" + (chosen if by_arrow else market))
            if by_arrow:
                self.keys(RIGHT if market == "2" else LEFT)
        self.click("#buy")
        if by_keys:
            self.keys("".join((TAB if index else "") + CONTROL + "a" + CONTROL + BACKSPACE + text
                              for index, text in enumerate((buy, sell, shares))))
        for index, text in enumerate((buy, sell, shares) if not by_keys else ()):
            self.keys((TAB if index else "") + CONTROL + "a" + CONTROL + BACKSPACE)
            if text:
                self.insert_text(text)
        return self.form_settle()

    def set_field(self, field, text):
        """The field `field` given all of `text` as one input event, sent
        from inside the page to its own handler: not a person's way, but the
        one that puts a change exactly where a check needs it, between two
        of the page's tasks (a run held at the gate, a frame counted), which
        keys through a driver cannot."""
        self.script(probe("input_event"), field, text)

    def _type_on_phone(self, texts):
        """A phone's keyboard, in the field the tap focused: each field's
        text replaces what it held as the keyboard's suggestion does (a
        composition over the old text, then committed), and its Enter
        ("next") moves to the next field. Under the browser's touch
        emulation the first field may not yet take the text just after
        the tap: it is given again until it holds it."""
        self.wait("return document.activeElement.id === 'buy'", "the tap did not focus the buy price")
        for index, text in enumerate(texts):
            if index:
                self.soft_enter()
                self._suggest(text)
            else:
                waiting.until(lambda: self._suggest(text), lambda held: held == text,
                              "the buy price did not take %r" % text)

    def _suggest(self, text):
        """`text` put in the focused field as a phone keyboard's suggestion
        (unless it holds it already); what the field then holds."""
        old = self.script("return document.activeElement.value")
        if old != text:
            self.cdp("Input.imeSetComposition", text=text, selectionStart=len(text), selectionEnd=len(text),
                     replacementStart=0, replacementEnd=len(old))
            self.insert_text(text)
        return self.script("return document.activeElement.value")
