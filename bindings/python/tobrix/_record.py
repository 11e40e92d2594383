"""Records of a run: dicts whose keys are also attributes."""


class Record(dict):
    """A dict with the fields of tobrix-run's JSON document; ``r.block`` is ``r["block"]``.

    A field whose name is a Python keyword or a dict method reads with an underscore after it:
    ``r.class_`` is ``r["class"]``, and a note's ``n.values_`` is ``n["values"]``.
    """

    __slots__ = ()

    def __getattr__(self, name):
        key = name[:-1] if name.endswith("_") and name[:-1] in self else name
        try:
            return self[key]
        except KeyError:
            raise AttributeError(name) from None

    def __dir__(self):
        return list(super().__dir__()) + [k for k in self if k.isidentifier()]


class WarningRecord(Record):
    """A warning: the fields of tobrix-run's JSON warning, and ``components``, the IDs its pair
    names in order (``("H2O", "NA+", "CL-")`` for H2O / (NA+ CL-))."""

    __slots__ = ()

    @property
    def components(self):
        return tuple(c for side in self["sides"] for c in side)


class NoteRecord(Record):
    """One of the engine's notes: the fields of tobrix-run's JSON note (kind, routine, element,
    values, line, column, message)."""

    __slots__ = ()

    def __repr__(self):
        at = f" at {self['line']}:{self['column']}" if self.get("line") else ""
        return f"<tobrix note {self['kind']}{at}: {self['message']}>"


class CoverageRecord(Record):
    """Which pairs of one family of a pair block a routine visits and which the case gave: the
    routine, then the fields of tobrix-run's JSON coverage entry. The lists index the routine's
    pairs."""

    __slots__ = ()

    def __repr__(self):
        pairs = self["pairs"]
        return (f"<tobrix coverage {self['routine']} {self['block']} {self['family']}: "
                f"{pairs} pair{'' if pairs == 1 else 's'}, "
                f"{len(self['one_direction'])} in one direction, "
                f"{len(self['both_directions'])} in both, {len(self['not_given'])} not given>")
