// axe-core (already loaded) on the whole document: the rules arguments[0],
// or every rule it has, the ones it leaves off by default among them. What
// it ran, what it found, what it could not decide.
const known = axe.getRules().map((rule) => rule.ruleId);
const rules = arguments[0] ? arguments[0].filter((rule) => known.includes(rule)) : known;
const ids = (list) => list.map((result) => result.id);
return axe.run(document, {runOnly: {type: 'rule', values: rules}}).then((results) => ({
  known,
  rules,
  ran: [].concat(ids(results.passes), ids(results.violations), ids(results.incomplete), ids(results.inapplicable)),
  passes: ids(results.passes),
  violations: results.violations.map((v) => ({
    id: v.id, impact: v.impact, help: v.help,
    nodes: v.nodes.map((n) => n.target.join(' ') + ': ' + n.failureSummary)})),
  incomplete: ids(results.incomplete),
}), (error) => ({error: String(error)}));
