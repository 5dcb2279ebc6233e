"""What the page's tests share, each fact stated once here."""

# The README's worked example: a Shanghai trade, as typed at the console,
# and as the form's market and fields hold it.
WORKED_EXAMPLE = ["1", "7.04,7.25,1000"]
FORM_EXAMPLE = ("1", "7.04", "7.25", "1000")
# The form's fields, in the page's order.
FIELDS = ("buy", "sell", "shares")
# What the worked example answers, as a screen reader reads it out: what
# the buy costs, what the sale brings, the profit.
WORKED_FIGURES = ["7072.679961", "7216.375000", "143.695039"]
# The page's title, which no text typed into it may change.
TITLE = "tradecalc 股票交易计算器"
# What the page says when it cannot run the program.
CANNOT_RUN = "无法运行"
# Markup, entities and quotes, typed and pasted: text, not markup.
MARKUP_LINES = ["<b>1</b>", "&amp; &lt;i&gt; \"2\" '2' &#49;", "<img src=x onerror=\"document.title=1\">"]
PASTED_MARKUP = ["<script>1</script>", "<!-- 2 -->&nbsp;<br>"]
# WCAG's least target: 24 by 24 CSS px.
TARGET_PX = 24
# Chromium's settings for the size of text (chrome://settings/fonts): 32 px
# by default and at the least, twice the 16 px the page is made for, as a
# person enlarging text in the browser's settings.
LARGE_TEXT = {"webkit": {"webprefs": {"default_font_size": 32, "default_fixed_font_size": 32,
                                      "minimum_font_size": 32}}}
# The market's question and its two answers, as a screen reader names them.
MARKET_GROUP = "市场 (market)"
MARKET_CHOICES = {"market-1": "上海 (Shanghai)", "market-2": "深圳 (Shenzhen)"}
# The seed the generated dialogues and trades come from: the same cases in
# every run, and in every engine.
SEED = 20261214
