#!/usr/bin/env python3
"""The benchmark table's judgement and its explanations, on figures made up for the purpose: a row is met
or missed by its target alone, and every reason printed with it comes from the figures it was given."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report  # noqa: E402


def dump(costs):
    """A region whose self instructions are costs by function name."""
    return report.Dump({("probe", name): cost for name, cost in costs.items()}, {})


def pair(*ratios):
    return report.Pair("pair", [{"measured": 10.0 * r, "baseline": 10.0} for r in ratios])


class InstructionRows(unittest.TestCase):
    def test_each_kind_of_target_is_met_at_its_bound_and_missed_past_it(self):
        cases = [  # (arguments, status)
            (dict(measured=12, baseline=10, target=1.2), "met"),
            (dict(measured=12.5, baseline=10, target=1.2), "missed"),
            (dict(measured=100, baseline=None, limit=100), "met"),
            (dict(measured=100.5, baseline=None, limit=100), "missed"),
            (dict(measured=18, baseline=10, prescribed=8), "met"),
            (dict(measured=19, baseline=10, prescribed=8), "missed"),
        ]
        for arguments, status in cases:
            with self.subTest(**arguments):
                row = report.Table().instructions("k", "figure", **arguments)
                self.assertEqual(row["status"], status)

    def test_a_miss_names_the_functions_that_differ_most_per_item(self):
        measured = [dump({"zarnu::HashMap::Find(zarnu::Id const&)": 500, "memcmp": 40, "a": 30, "b": 20, "c": 10})]
        baseline = [dump({"std::_Hashtable<int>::find(int)": 400, "memcmp": 40})]
        row = report.Table().instructions("k", "figure", 60, 44, target=1.2, regions=(measured, baseline), per=10)
        self.assertEqual(row["status"], "missed")
        self.assertIn("+16.00 instructions against the baseline", row["note"])
        # The largest differences either way, as many as the table names; equal costs are no difference.
        self.assertIn("by function: zarnu::HashMap::Find +50.0, std::_Hashtable<>::find -40.0, a +3.0, b +2.0",
                      row["note"])
        self.assertNotIn("c +1.0", row["note"])
        self.assertEqual(report.difference_by_function([dump({"f": 30, "memcmp": 40})], [dump({"memcmp": 40})], 10),
                         "f +3.0")

    def test_a_shape_says_its_extra_instructions_against_the_prescribed_steps_met_or_not(self):
        row = report.Table().instructions("k", "figure", 18, 10, prescribed=8)
        self.assertIn("+8.00 instructions beyond the baseline, 8 prescribed", row["note"])


class WallRows(unittest.TestCase):
    def test_the_median_ratio_judges_and_a_miss_gives_the_repetitions_above_and_the_range(self):
        table = report.Table()
        met = table.wall("a", "figure", pair(1.0, 1.1, 1.3), 1.2)
        missed = table.wall("b", "figure", pair(1.2, 1.25, 1.3), 1.2)
        self.assertEqual((met["status"], met["note"]), ("met", ""))
        self.assertEqual(met["spread"], (1.0, 1.3))
        self.assertEqual(missed["status"], "missed")
        self.assertIn("2 of 3 repetitions above 1.2, the ratio 1.20 to 1.30", missed["note"])

    def test_a_row_with_a_judge_is_informative_whatever_its_time(self):
        table = report.Table()
        table.instructions("steps", "drag instructions", 23, 23, target=1.05)
        row = table.wall("time", "drag time", pair(1.5, 1.6, 1.7), 1.1, judge="steps")
        self.assertEqual(row["status"], "info")
        self.assertIn('judged by "drag instructions" (met)', row["note"])
        self.assertIn("3 of 3 repetitions above 1.1", row["note"])

    def test_explain_adds_the_instructions_of_the_same_work_to_a_miss_only(self):
        explain = ([dump({"mine": 60})], [dump({"theirs": 40})], 2, " (probe)")
        table = report.Table()
        missed = table.wall("a", "figure", pair(1.5, 1.5, 1.5), 1.2, explain=explain)
        met = table.wall("b", "figure", pair(1.0, 1.0, 1.0), 1.2, explain=explain)
        self.assertIn("in instructions (probe) 30.0 against 20.0 (1.50), by function: mine +30.0, theirs -20.0",
                      missed["note"])
        self.assertEqual(met["note"], "")


class OtherRows(unittest.TestCase):
    def test_a_count_over_its_target_says_by_how_much(self):
        table = report.Table()
        self.assertEqual(table.count("a", "allocations", 0, 0, "calls")["status"], "met")
        over = table.count("b", "allocations", 3, 0, "calls")
        self.assertEqual(over["status"], "missed")
        self.assertIn("3 over", over["note"])

    def test_a_figure_not_measured_is_a_miss_with_its_reason(self):
        row = report.Table().unmeasured("frame", "frame time", "ms", "<= 33.3", "no browser")
        self.assertEqual((row["status"], row["measured"], row["note"]), ("missed", None, "not measured: no browser"))


class Names(unittest.TestCase):
    def test_short_names_drop_parameters_template_arguments_and_anonymous_namespaces(self):
        cases = [
            ("zarnu::HashMap::Find(zarnu::Id const&) const", "zarnu::HashMap::Find"),
            ("std::_Hashtable<std::string, std::pair<int, int> >::find(int)", "std::_Hashtable<>::find"),
            ("benchhost::(anonymous namespace)::Fill<int>(int)", "benchhost::Fill<>"),
            ("std::vector<int>::operator[](unsigned long)", "std::vector<int>::operator[]"),
            (None, "?"),
        ]
        for function, expected in cases:
            with self.subTest(function=function):
                self.assertEqual(report.short_name(function), expected)


class Callgrind(unittest.TestCase):
    def test_a_dump_is_read_with_its_label_compressed_names_and_calls(self):
        text = "\n".join([
            "desc: Trigger: Client Request: drag/1024",
            "positions: line",
            "events: Ir",
            "ob=(1) /bin/mrv_probe",
            "fn=(1) DragStep(int)",
            "10 7",
            "cfn=(2) malloc",
            "calls=3 0",
            "11 90",
            "fn=(2)",
            "0 5",
            "fn=(1)",
            "12 4",
            "",
        ])
        with tempfile.NamedTemporaryFile("w", suffix=".callgrind", delete=False) as file:
            file.write(text)
        try:
            label, self_cost, calls = report.parse_callgrind(file.name)
        finally:
            os.remove(file.name)
        self.assertEqual(label, "drag/1024")
        # The inclusive cost of a call line is not the caller's own.
        self.assertEqual(self_cost, {("/bin/mrv_probe", "DragStep(int)"): 11, ("/bin/mrv_probe", "malloc"): 5})
        self.assertEqual(calls, {("/bin/mrv_probe", "DragStep(int)", "malloc"): 3})


if __name__ == "__main__":
    unittest.main()
