! A Fortran host: defines the host blocks itself, at the sizes and with the interfaces that the
! installed tobrix_host module gives, links libtobrix.so and calls each of its ten routines on a
! small host state whose results are worked out by hand.
program fortran_host
  use, intrinsic :: iso_c_binding
  use host_blocks
  use tobrix
  use tobrix_host
  implicit none
  integer :: failures = 0
  real(c_double), parameter :: m = 1.0d35  ! the missing-value marker
  character(len=8), parameter :: ids(3) = ["H2O     ", "NA+     ", "CL-     "]

  call check_declarations()
  call check_vaq003()
  call check_store2()
  call check_gmsa81()
  call check_gm081()
  call check_gm081e()
  call check_gm051e()
  call check_gm05()
  call check_gm18()
  call check_gm18a()

  if (failures > 0) then
    print '(a,i0,a)', 'fortran host: ', failures, ' check(s) failed'
    error stop 1
  end if
  print '(a)', 'fortran host: all checks passed'

contains

  ! The host's routines have the interfaces the library calls them with (a pointer assignment that
  ! compiles), and the Fortran minimum sizes are the C header's.
  subroutine check_declarations()
    interface
      integer(c_int64_t) function header_minimums_disagree(sizes) bind(c)
        import :: c_int64_t
        integer(c_int64_t), intent(in) :: sizes(11)
      end function
    end interface
    procedure(tobrix_kel_irrchk), pointer :: gate
    procedure(tobrix_kel_errprt), pointer :: printer
    procedure(tobrix_qandu_gm05bb), pointer :: sibling
    gate => kel_irrchk
    printer => kel_errprt
    sibling => qandu_gm05bb
    call expect(associated(gate) .and. associated(printer) .and. associated(sibling), &
                'host routines match their interfaces')
    call expect(header_minimums_disagree(int([tobrix_kel_ipoff1_min, tobrix_kel_ipoff4_min, &
                tobrix_kel_ncomp_min, tobrix_kel_global_min, tobrix_kel_rglob_min, &
                tobrix_kel_errout_min, tobrix_kel_errtwo_min, tobrix_kel_dbgout_min, &
                tobrix_wuxa_ppsclr_min, tobrix_holven_msdiel_min, tobrix_holven_frene_min], &
                c_int64_t)) == 0, 'Fortran minimum sizes equal those of tobrix/host.h')
  end subroutine

  ! Components from word BASE on: charges (slot 13), IDs (KEL_IPOFF4 word 1, 4 characters a
  ! word, padded with junk the library must not print) and the same number in the three index
  ! blocks (slots 180, 181, 182; each kind reads its own).
  subroutine lay_out_components(base, charges, ids, numbers)
    integer(c_int64_t), intent(in) :: base
    real(c_double), intent(in) :: charges(:), numbers(:)
    character(len=8), intent(in) :: ids(:)
    integer(c_int64_t) :: k, slot
    ncomp(0) = size(charges)
    ipoff1(13) = base
    ipoff4(1) = base + 10
    do k = 0, size(charges) - 1
      call put(base + k, charges(k + 1))
      plex(base + 10 + 2 * k) = transfer(ids(k + 1)(1:4) // 'xxxx', 0_c_int64_t)
      plex(base + 11 + 2 * k) = transfer(ids(k + 1)(5:8) // 'yyyy', 0_c_int64_t)
      do slot = 180, 182
        ipoff1(slot) = base + 30 + 10 * (slot - 180)
        call put(ipoff1(slot) + k, numbers(k + 1))
      end do
    end do
  end subroutine

  ! Lays out WORDS words of SLOT at word BASE, every word VALUE.
  subroutine lay_out(slot, base, words, value)
    integer, intent(in) :: slot, words
    integer(c_int64_t), intent(in) :: base
    real(c_double), intent(in) :: value
    integer(c_int64_t) :: k
    ipoff1(slot) = base
    do k = base, base + words - 1
      call put(k, value)
    end do
  end subroutine

  ! Element E of SLOT's block.
  real(c_double) function at(slot, e)
    integer, intent(in) :: slot, e
    at = get(ipoff1(slot) + e)
  end function

  subroutine set(slot, e, value)
    integer, intent(in) :: slot, e
    real(c_double), intent(in) :: value
    call put(ipoff1(slot) + e, value)
  end subroutine

  ! SLOT's whole block, word for word, against EXPECTED.
  logical function block_is(slot, expected)
    integer, intent(in) :: slot
    real(c_double), intent(in) :: expected(0:)
    integer :: e
    block_is = .true.
    do e = 0, size(expected) - 1
      if (plex(ipoff1(slot) + e) /= transfer(expected(e), 0_c_int64_t)) block_is = .false.
    end do
  end function

  subroutine expect(ok, what)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what
    if (.not. ok) then
      failures = failures + 1
      print '(a,a)', 'FAILED: ', what
    end if
  end subroutine

  subroutine check_vaq003()
    integer(c_int64_t) :: s, k
    real(c_double) :: m
    m = 1.0d35
    rglob(0) = transfer(m, 0_c_int64_t)
    ncomp(0) = 3
    ipoff1(438) = 100
    ipoff1(448) = 200
    do k = 0, 2
      call put(100 + k, 10.0d0 + k)
    end do
    ! Two data sets of 2N words: missing, given, -M; given, given, missing.
    call put(200_c_int64_t, m)
    call put(202_c_int64_t, 0.5d0)
    call put(204_c_int64_t, -m)
    call put(206_c_int64_t, 0.25d0)
    call put(208_c_int64_t, 0.75d0)
    call put(210_c_int64_t, m)
    call put(201_c_int64_t, m)
    s = 2
    call tobrix_vaq003(s)
    call expect(get(200_c_int64_t) == 10.0d0, 'VAQ003 fills component 0 of data set 1')
    call expect(get(202_c_int64_t) == 0.5d0, 'VAQ003 keeps a given value')
    call expect(get(204_c_int64_t) == 12.0d0, 'VAQ003 treats -M as missing')
    call expect(get(210_c_int64_t) == 12.0d0, 'VAQ003 fills component 2 of data set 2')
    call expect(get(201_c_int64_t) == m, 'VAQ003 leaves the second word alone')
    call expect(s == 2, 'VAQ003 leaves S alone')
  end subroutine

  subroutine check_store2()
    integer(c_int64_t) :: mode, i, j, k, pos, nm, nc, na, r1, r2, r3
    nm = 2; nc = 2; na = 2; r1 = 8; r2 = 8; r3 = 4
    mode = 4; i = 2; j = 1; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 6, 'STORE2 mode 4')
    mode = 3; i = 1; j = 2; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 14, 'STORE2 mode 3')
    mode = 1; i = 1; j = 2; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 23, 'STORE2 mode 1')
  end subroutine

  ! The three constants arrive bit for bit on every call, S = 0 included; then one data set
  ! of one neutral component has its missing words filled.
  subroutine check_gmsa81()
    integer(c_int64_t) :: s, k
    integer(c_int64_t), parameter :: slots(6) = [204, 205, 206, 207, 212, 213]
    real(c_double) :: m
    integer(c_int64_t), parameter :: permittivity = transfer(8.841941281728557d-12, 0_c_int64_t)
    integer(c_int64_t), parameter :: reduced = transfer(0.014500778206495982d0, 0_c_int64_t)
    integer(c_int64_t), parameter :: avogadro = transfer(3.153384098428013d+23, 0_c_int64_t)
    m = 1.0d35
    rglob(0) = transfer(m, 0_c_int64_t)
    msdiel(0:1) = -1
    frene(0) = -1
    s = 0
    call tobrix_gmsa81(s)
    call expect(msdiel(0) == permittivity, 'GMSA81 writes the permittivity with S = 0')
    call expect(msdiel(1) == reduced, 'GMSA81 computes e / sqrt(eps0 k) bit for bit')
    call expect(frene(0) == avogadro, 'GMSA81 writes N_A pi / 6 with S = 0')

    ncomp(0) = 1
    ipoff1(13) = 300
    call put(300_c_int64_t, 0.0d0)
    ipoff1(364) = 301
    call put(301_c_int64_t, 1.5d0)
    ! slots 204, 205, 206, 207, 212, 213 at 310, 320, ..., 360, every word missing
    do k = 1, 6
      ipoff1(slots(k)) = 300 + 10 * k
    end do
    do k = 310, 369
      call put(k, m)
    end do
    msdiel(0:1) = -1
    frene(0) = -1
    s = 1
    call tobrix_gmsa81(s)
    call expect(msdiel(0) == permittivity .and. msdiel(1) == reduced .and. frene(0) == avogadro, &
                'GMSA81 writes the constants with S = 1')
    call expect(get(310_c_int64_t) == 0.0d0, 'GMSA81 fills a missing pair with zero')
    call expect(get(320_c_int64_t) == 1.0d0, 'GMSA81 fills the first coefficient of a neutral')
    call expect(get(321_c_int64_t) == m, 'GMSA81 leaves the other coefficients missing')
    call expect(get(330_c_int64_t) == 0.0d0, 'GMSA81 defaults slot 206 of a neutral to zero')
    call expect(get(340_c_int64_t) == 0.0d0, 'GMSA81 fills the second pair block with zero')
    call expect(get(350_c_int64_t) == 2.0d-10, 'GMSA81 defaults slot 212')
    call expect(get(360_c_int64_t) == 3.0d0, 'GMSA81 doubles slot 364 into slot 213')
    call expect(s == 1, 'GMSA81 leaves S alone')
  end subroutine

  ! Water, NA+ and CL-: one pair of each family but the ion pairs. The GMELCM pair takes the
  ! value that differs from the default; the molecule-electrolyte pair disagrees and prints
  ! warning 4, and both of its words keep the examined value.
  subroutine check_gm081()
    integer(c_int64_t) :: s, k, first, gates
    character(len=80) :: expected(3)
    rglob(1) = transfer(1.0d-6, 0_c_int64_t)
    global(29) = 0
    errtwo(15) = transfer('"       ', 0_c_int64_t)
    call lay_out_components(2000_c_int64_t, [0.0d0, 1.0d0, -1.0d0], ids, [1.0d0, 1.0d0, 1.0d0])
    ipoff1(178) = 2100  ! GMELCM, 3 x 3: pair (x, y) at y * 3 + x
    do k = 2100, 2108
      call put(k, 0.3d0)
    end do
    call put(2103_c_int64_t, 0.3d0)
    call put(2101_c_int64_t, 0.7d0)
    ipoff1(179) = 2200  ! GMELCN: region 1 (Y) then region 2 (X)
    call put(2200_c_int64_t, 0.35d0)
    call put(2201_c_int64_t, 0.25d0)
    ppsclr(62:67) = -1
    first = printed_lines
    gates = gate_calls
    s = 1
    call tobrix_gm081(s)
    call expect(all(ppsclr(62:67) == [1, 1, 1, 1, 1, 0]), 'GM081 writes the size cells')
    call expect(get(2103_c_int64_t) == 0.7d0 .and. get(2101_c_int64_t) == 0.7d0, &
                'GM081 keeps the GMELCM value that differs from the default')
    call expect(get(2200_c_int64_t) == 0.25d0 .and. get(2201_c_int64_t) == 0.25d0, &
                'GM081 keeps the examined GMELCN value')
    call expect(gate_calls - gates == 1, 'GM081 asks the gate once')
    call expect(printed_lines - first == 3, 'GM081 prints one three-line warning')
    expected(1) = '      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR MOLECULE-ELECTROLYTE'
    expected(2) = '      PAIR: "H2O     "-(NA+      CL-     ) NOT SYMMETRIC (DATA SET   1)'
    expected(3) = '      VALUE ASSUMED =  0.250'
    do k = 1, 3
      call expect(printed(first + k) == expected(k), 'GM081 warning line ' // achar(48 + k))
    end do
    call expect(s == 1, 'GM081 leaves S alone')
  end subroutine

  ! Water, NA+ and CL- with switch 71 on and water designated. NRTL(3) (slot 480, the third word
  ! of the record of (p, q) at 8 (3q + p) + 2): pair 0-1 at 0.3 on both sides keeps 0.3, which
  ! becomes 0.1 (water designated, component 1 below the marker in slot 360); pair 0-2 keeps its
  ! first value 0.5 (the other side is at the default); pair 1-2 has its first value at the
  ! default and takes the other side, -0.1, with no warning (only the first is tested for sign).
  ! GMELCN (slot 179, elements 0 = region 1 and 1 = region 2): 0.2 on both sides becomes 0.1,
  ! water being below the marker in slot 360. No warning at all.
  subroutine check_gm081e()
    integer(c_int64_t) :: s, gates
    real(c_double) :: nrtl(0:71)
    rglob(0) = transfer(m, 0_c_int64_t)
    rglob(1) = transfer(1.0d-6, 0_c_int64_t)
    global(29) = 0
    call lay_out_components(4500_c_int64_t, [0.0d0, 1.0d0, -1.0d0], ids, [1.0d0, 1.0d0, 1.0d0])
    ncomp(11) = 1
    dbgout(71) = 1
    call lay_out(480, 5000_c_int64_t, 72, 7.0d0)
    call set(480, 26, 0.3d0)
    call set(480, 10, 0.3d0)
    call set(480, 50, 0.5d0)
    call set(480, 18, 0.3d0)
    call set(480, 58, 0.3d0)
    call set(480, 42, -0.1d0)
    call lay_out(179, 5100_c_int64_t, 2, 0.2d0)
    call lay_out(360, 5110_c_int64_t, 3, 1.0d0)
    call set(360, 2, m)
    ppsclr(62:67) = -1
    gates = gate_calls
    s = 1
    call tobrix_gm081e(s)
    nrtl = 7.0d0
    nrtl([26, 10]) = 0.1d0
    nrtl([50, 18]) = 0.5d0
    nrtl([58, 42]) = -0.1d0
    call expect(block_is(480, nrtl), 'GM081E NRTL(3): the 0.1 substitution, first and other side')
    call expect(block_is(179, [0.1d0, 0.1d0]), 'GM081E GMELCN: the 0.1 substitution')
    call expect(all(ppsclr(62:67) == [1, 1, 1, 1, 1, 0]), 'GM081E writes the size cells')
    call expect(gate_calls == gates, 'GM081E asks the gate nothing')
    dbgout(71) = 0
    ncomp(11) = 0
  end subroutine

  ! Water, NA+, K+ and CL-: NM = 1, NC = 2, NA = 1, so Q = 2 and a GMENCN data set (slot 1459)
  ! holds L = 2Q + NC (NC - 1) NA = 6 words: Y of water-(NA+ CL-) and water-(K+ CL-) at 0 and 1,
  ! their X at 2 and 3, then NA+ against K+ with CL- at 4 (row 1, column 2) and K+ against NA+
  ! at 5. Water-(NA+ CL-) has X at the default and takes Y, -0.5, silently; water-(K+ CL-) keeps
  ! X = 0.45 (Y at the default); NA+/K+ keeps X = -0.1 and draws warning 5 (negativity, class 2).
  ! NRTL(3) of pair 0-1 (X at 8 (4 + 0) + 2 = 34 at the default, Y at 10) takes Y = 0.5.
  subroutine check_gm051e()
    integer(c_int64_t) :: s, gates, first, k
    real(c_double) :: nrtl(0:127)
    character(len=8), parameter :: ids4(4) = ['H2O     ', 'NA+     ', 'K+      ', 'CL-     ']
    logical :: shown
    rglob(1) = transfer(1.0d-6, 0_c_int64_t)
    global(29) = 0
    call lay_out_components(5500_c_int64_t, [0.0d0, 1.0d0, 1.0d0, -1.0d0], ids4, &
                            [1.0d0, 1.0d0, 2.0d0, 1.0d0])
    call lay_out(480, 6000_c_int64_t, 128, 7.0d0)
    nrtl = 7.0d0
    do k = 0, 15
      if (k / 4 /= mod(k, 4)) nrtl(8 * k + 2) = 0.3d0
    end do
    do k = 0, 127
      call set(480, int(k), nrtl(k))
    end do
    call set(480, 10, 0.5d0)
    call lay_out(1459, 6200_c_int64_t, 6, 0.2d0)
    call set(1459, 0, -0.5d0)
    call set(1459, 3, 0.45d0)
    call set(1459, 4, -0.1d0)
    ppsclr(62:67) = -1
    gates = gate_calls
    first = printed_lines
    s = 1
    call tobrix_gm051e(s)
    nrtl([34, 10]) = 0.5d0
    call expect(block_is(480, nrtl), 'GM051E NRTL(3): the set value wins over the default')
    call expect(block_is(1459, [-0.5d0, 0.45d0, -0.5d0, 0.45d0, -0.1d0, -0.1d0]), &
                'GM051E GMENCN: kept values of the molecule and common-anion pairs')
    call expect(all(ppsclr(62:67) == [1, 2, 1, 2, 2, 2]), 'GM051E writes the size cells')
    call expect(gate_calls - gates == 1 .and. gate_number == 5 .and. gate_class == 2 .and. &
                gate_ident == 'GM05    1E      ', 'GM051E asks the gate about warning 5 only')
    shown = .false.
    do k = first + 1, printed_lines
      if (index(printed(k), ' -0.1000') > 0) shown = .true.
    end do
    call expect(printed_lines - first == 3 .and. shown, 'GM051E prints -0.1000 in three lines')
  end subroutine

  ! Two components, two data sets: the sibling gets each data set's sections of slots 13 (N
  ! words a set), 28 (3N) and 1451 (N), seen here by their first words, with mode 0 from GM05RK
  ! and 2 from GM05SR; with the mode word 100 it is not called.
  subroutine check_gm05()
    integer(c_int64_t) :: s, k
    ncomp(0) = 2
    global(29) = 0
    ipoff1(13) = 7000
    ipoff1(28) = 7010
    ipoff1(1451) = 7030
    do k = 0, 3
      call put(7000 + k, 101.0d0 + k)
      call put(7030 + k, 301.0d0 + k)
    end do
    do k = 0, 11
      call put(7010 + k, 201.0d0 + k)
    end do
    s = 2
    gm05_calls = 0
    call tobrix_gm05rk(s)
    call expect(gm05_calls == 2, 'GM05RK calls the sibling once per data set')
    call expect(all(gm05_mode(1:2) == 0) .and. all(gm05_n(1:2) == 2), 'GM05RK passes mode 0 and N')
    call expect(all(gm05_first(:, 1) == [101.0d0, 201.0d0, 301.0d0]) .and. &
                all(gm05_first(:, 2) == [103.0d0, 207.0d0, 303.0d0]), 'GM05RK sections')
    gm05_calls = 0
    call tobrix_gm05sr(s)
    call expect(gm05_calls == 2 .and. all(gm05_mode(1:2) == 2), 'GM05SR passes mode 2')
    call expect(all(gm05_first(:, 2) == [103.0d0, 207.0d0, 303.0d0]), 'GM05SR sections')
    global(29) = 100
    gm05_calls = 0
    call tobrix_gm05rk(s)
    call tobrix_gm05sr(s)
    call expect(gm05_calls == 0, 'GM05RK and GM05SR do nothing in mode 100')
    global(29) = 0
    call expect(s == 2, 'GM05RK and GM05SR leave S alone')
  end subroutine

  ! Two components, one data set. A pair block element X(p, q, c) is 10q + 5p + c, a triple
  ! element T(x, y, z) is x + 2y + 4z. Slot 189: X(0, 1, 2) = 0 takes X(1, 0, 2) = 4. Slot 188,
  ! coefficient 0: the marker in X(0, 1, 0) yields to X(1, 0, 0) = 2.5, and the diagonal keeps its
  ! marker; slot 194: the marker on both sides becomes 0. Slot 778, triple (0, 0, 1): its three
  ! words T(1, 0, 0), T(0, 1, 0), T(0, 0, 1) all take the one non-zero value, 3.
  subroutine check_gm18()
    integer(c_int64_t) :: s, k
    integer, parameter :: pairs(6) = [188, 189, 190, 191, 192, 194]
    integer, parameter :: triples(5) = [193, 778, 779, 780, 781]
    real(c_double) :: expected(0:19)
    ncomp(0) = 2
    rglob(0) = transfer(m, 0_c_int64_t)
    global(29) = 0
    do k = 1, 6
      call lay_out(pairs(k), 8000 + 20 * k, 20, 0.0d0)
    end do
    do k = 1, 5
      call lay_out(triples(k), 8200 + 8 * k, 8, 0.0d0)
    end do
    call set(189, 7, 4.0d0)
    call set(188, 10, m)
    call set(188, 5, 2.5d0)
    call set(188, 0, m)
    call set(194, 10, m)
    call set(194, 5, m)
    call set(778, 2, 3.0d0)
    s = 1
    call tobrix_gm18(s)
    expected = 0.0d0
    expected([7, 12]) = 4.0d0
    call expect(block_is(189, expected), 'GM18 fills a zero from the other side')
    expected = 0.0d0
    expected([5, 10]) = 2.5d0
    expected(0) = m
    call expect(block_is(188, expected), 'GM18 fills a marker from the other side, not the diagonal')
    call expect(block_is(194, [(0.0d0, k = 0, 19)]), 'GM18 turns a marker on both sides into 0')
    call expect(block_is(778, [0.0d0, 3.0d0, 3.0d0, 0.0d0, 3.0d0, 0.0d0, 0.0d0, 0.0d0]), &
                'GM18 completes a triple from its first non-zero value')
    call expect(block_is(193, [(0.0d0, k = 0, 7)]), 'GM18 leaves an all-zero triple block')
  end subroutine

  ! Charges +1 and -1, a = (0.5, 0.25) in slot 165, b = (2, 3) in slot 170, the marker on both
  ! sides of X166(0, 1, 0): est = ((0.5 + 0.25) + 2 * 3) * 1.35f + 0.15f, with the single-precision
  ! literals widened: 6.75 * 1.350000023841858 + 0.15000000596046448 = 9.262500166893005. Both
  ! slot-166 words (elements 10 and 5) become 0.3 est = 2.7787500500679014, both slot-167 words
  ! 0.7 est = 6.483750116825103, overwriting the 9 and 8 given there.
  subroutine check_gm18a()
    integer(c_int64_t) :: s, k
    integer, parameter :: pairs(5) = [166, 167, 168, 169, 171]
    real(c_double) :: expected(0:19)
    ncomp(0) = 2
    rglob(0) = transfer(m, 0_c_int64_t)
    rglob(1) = transfer(1.0d-6, 0_c_int64_t)
    global(29) = 0
    ipoff1(13) = 9000
    call put(9000_c_int64_t, 1.0d0)
    call put(9001_c_int64_t, -1.0d0)
    call lay_out(165, 9010_c_int64_t, 2, 0.5d0)
    call set(165, 1, 0.25d0)
    call lay_out(170, 9020_c_int64_t, 2, 2.0d0)
    call set(170, 1, 3.0d0)
    do k = 1, 5
      call lay_out(pairs(k), 9100 + 20 * k, 20, 0.0d0)
    end do
    call set(166, 10, m)
    call set(166, 5, m)
    call set(167, 10, 9.0d0)
    call set(167, 5, 8.0d0)
    s = 1
    call tobrix_gm18a(s)
    expected = 0.0d0
    expected([5, 10]) = 2.7787500500679014d0
    call expect(block_is(166, expected), 'GM18A estimates slot 166 of an ion pair')
    expected([5, 10]) = 6.483750116825103d0
    call expect(block_is(167, expected), 'GM18A writes 0.7 est into slot 167')
    call expect(block_is(168, [(0.0d0, k = 0, 19)]), 'GM18A leaves a zero slot 168')
  end subroutine

end program fortran_host
