"""Water with sodium and potassium chloride: a case built from a small table, run through GM081,
and its pairs listed (and plotted, when matplotlib is installed) by where each kept value came from.

    PYTHONPATH=build/default/python /usr/bin/python3 examples/python/water_salt_table.py
"""

from collections import defaultdict

import numpy as np

import tobrix

# Nonrandomness factors of the molecule-electrolyte pairs, one data set: each direction as it
# would come from a regression table; None where the table has no value.
TABLE = [
    # molecule, cation, anion, molecule -> salt, salt -> molecule
    ("H2O", "NA+", "CL-", 0.25, 0.25),
    ("H2O", "K+", "CL-", None, 0.18),
    ("MEOH", "NA+", "CL-", 0.1, 0.3),
]
COMPONENTS = [{"id": i, "charge": q} for i, q in
              [("H2O", 0), ("MEOH", 0), ("NA+", 1), ("K+", 1), ("CL-", -1)]]


def pair_entries(table):
    for molecule, cation, anion, forward, backward in table:
        salt = [cation, anion]
        if forward is not None:
            yield {"pair": [molecule, salt], "value": forward}
        if backward is not None:
            yield {"pair": [salt, molecule], "value": backward}


def side_text(side):
    return side[0] if len(side) == 1 else "(" + " ".join(side) + ")"


def main():
    n = len(COMPONENTS)
    # Molecule-molecule factors: 0.3 everywhere, except one pair given in one direction only.
    alpha = np.full((n, n), 0.3)
    alpha[1, 0] = 0.47  # MEOH -> H2O
    case = tobrix.Case(COMPONENTS, ["GM081"], title="Water, methanol, NaCl and KCl")
    case.set_block("GMELCM", alpha)
    case.set_block("GMELCN", list(pair_entries(TABLE)))
    result = case.run()

    for warning in result.warnings:
        print("\n".join(warning.lines))
    by_provenance = defaultdict(list)
    for pair in result.pairs:
        by_provenance[pair.provenance_label].append(pair)
    for label, pairs in sorted(by_provenance.items()):
        print(f"\n{label} ({len(pairs)}):")
        for p in pairs:
            sides = " / ".join(side_text(s) for s in p.sides)
            print(f"  {p.block:7} {sides:18} kept {p.kept}")

    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return
    labels = sorted(by_provenance)
    fig, ax = plt.subplots(figsize=(7, 3))
    ax.barh(labels, [len(by_provenance[k]) for k in labels])
    ax.set_xlabel("pairs")
    ax.set_title("GM081: where each pair's value came from")
    fig.tight_layout()
    fig.savefig("water_salt_pairs.png")
    print("\nplotted to water_salt_pairs.png")


if __name__ == "__main__":
    main()
